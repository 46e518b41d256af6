/*
 * Sends data starting with FF D8 to decode_jpeg and everything else to decode_jpeg2000, with no
 * second try after a failure.
 */
#include "modules/jp2/jpg_format.h"

#include "modules/jp2/jpeg2000_decoder.h"
#include "modules/jp2/jpeg_decoder.h"

const ImageFormatC kJpgImageFormat{0x12c4aa04, 0xea423b33, "JPG Image", decode_jpg_image};

bool decode_jpg_image(std::span<const std::uint8_t> bytes, DecodedImageC& image,
                      std::string& error) {
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xD8) {
    return decode_jpeg(bytes, image, error);
  }
  if (decode_jpeg2000(bytes, image, error)) {
    return true;
  }
  // Matches this exact text; other errors pass through unchanged.
  if (error == "not a JPEG 2000 file") {
    error = "not a JPEG or JPEG 2000 file";
  }
  return false;
}
