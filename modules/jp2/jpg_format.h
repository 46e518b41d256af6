// "JPG Image" (0x12c4aa04, 0xea423b33): JPEG and JPEG 2000, the decoder chosen by the
// file's first bytes.
#pragma once

#include "modules/image_common/decoded_image.h"
#include "modules/image_common/image_format.h"

bool decode_jpg_image(std::span<const std::uint8_t> bytes, DecodedImageC& image,
                      std::string& error);

extern const ImageFormatC kJpgImageFormat;
