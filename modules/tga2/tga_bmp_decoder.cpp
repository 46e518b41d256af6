#include "modules/tga2/tga_bmp_decoder.h"

#include <cstring>

#include "modules/image_common/image_limits.h"
#include "modules/tga2/stb/one_format_reader.h"

const ImageFormatC kTgaImageFormat{0x3b7e52c1, 0x9d04a6f8, "TGA Image", decode_tga_bmp};

namespace {

// A run-length packet of a TGA file (one count byte and one pixel) stands for at most
// 128 pixels; a 1-bit BMP holds 8 pixels a byte. No file of either kind holds more.
constexpr std::uint64_t kMaxPixelsPerByte = 128;

std::uint32_t read_le16(const std::uint8_t* p) { return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8); }

bool is_bmp(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 26 && bytes[0] == 'B' && bytes[1] == 'M';
}

// TGA files have no signature: their 18-byte header has to make sense.
bool is_tga(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 18) {
    return false;
  }
  const std::uint8_t colour_map = bytes[1];
  const std::uint8_t type = bytes[2];
  const std::uint8_t bits = bytes[16];
  const bool known_type = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool known_bits = bits == 8 || bits == 15 || bits == 16 || bits == 24 || bits == 32;
  return colour_map <= 1 && known_type && known_bits && read_le16(&bytes[12]) > 0 &&
         read_le16(&bytes[14]) > 0;
}

std::uint32_t read_le32(const std::uint8_t* p) { return read_le16(p) | (read_le16(p + 2) << 16); }

// The bytes an uncompressed file needs for its pixels (stb_image reads missing bytes
// as zeros); 0 for compressed files, whose length the decoder alone knows.
std::uint64_t uncompressed_length(std::span<const std::uint8_t> bytes, bool bmp) {
  if (bmp) {
    // A file too short for the compression field (byte 30 on) can only be an old
    // 12-byte-header BMP; it must still reach where it says its pixels start.
    if (bytes.size() < 34) {
      return read_le32(&bytes[10]);
    }
    const std::uint32_t compression = read_le32(&bytes[30]);
    const std::uint32_t bits = read_le16(&bytes[28]);
    if (compression != 0 && compression != 3) {
      return 0;
    }
    const std::uint64_t width = read_le32(&bytes[18]);
    const std::int64_t height = static_cast<std::int32_t>(read_le32(&bytes[22]));
    const std::uint64_t row = (width * bits + 31) / 32 * 4;
    return read_le32(&bytes[10]) + row * static_cast<std::uint64_t>(height < 0 ? -height : height);
  }
  const std::uint8_t type = bytes[2];
  if (type != 1 && type != 2 && type != 3) {
    return 0;
  }
  const std::uint64_t map_entries = bytes[1] == 1 ? read_le16(&bytes[5]) : 0;
  const std::uint64_t map_bytes = map_entries * ((bytes[7] + 7u) / 8u);
  const std::uint64_t pixel_bytes = (bytes[16] + 7u) / 8u;
  return 18u + bytes[0] + map_bytes +
         std::uint64_t{read_le16(&bytes[12])} * read_le16(&bytes[14]) * pixel_bytes;
}

}  // namespace

bool decode_tga_bmp(std::span<const std::uint8_t> bytes, DecodedImageC& image, std::string& error) {
  const bool bmp = is_bmp(bytes);
  if (!bmp && !is_tga(bytes)) {
    error = "neither a TGA nor a BMP file";
    return false;
  }
  const std::string kind = bmp ? "BMP: " : "TGA: ";
  const OneFormatReaderC& reader = bmp ? kStbBmpReader : kStbTgaReader;
  std::int64_t width = 0;
  std::int64_t height = 0;
  int channels = 0;
  std::string reason;
  if (!reader.info(bytes, width, height, channels, reason)) {
    error = kind + reason;
    return false;
  }
  // A BMP of negative height is a top-down DIB: the same picture, its rows stored from
  // the top. The reader takes both orders; only the size matters here.
  if (bmp && height < 0) {
    height = -height;
  }
  if (width < 0 || height < 0) {
    error = kind + "the header gives a size of " + std::to_string(width) + " x " +
            std::to_string(height);
    return false;
  }
  if (!check_image_size(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height), reason)) {
    error = kind + reason;
    return false;
  }
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) >
      kMaxPixelsPerByte * bytes.size()) {
    error = kind + "the file is too short for its " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels";
    return false;
  }
  if (uncompressed_length(bytes, bmp) > bytes.size()) {
    error = kind + "the file ends before its pixels do";
    return false;
  }
  // Grey becomes RGB; alpha, where the file has it, is kept.
  const int wanted = channels == 2 || channels == 4 ? 4 : 3;
  const OneFormatPixelsC decoded = reader.load(bytes, wanted, reason);
  if (!decoded.pixels) {
    error = kind + reason;
    return false;
  }
  if (decoded.width != width || decoded.height != height) {
    error = kind + "the header and the pixels disagree on the size";
    return false;
  }
  image.allocate(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                 static_cast<std::uint32_t>(wanted));
  std::memcpy(image.pixels.data(), decoded.pixels.get(), image.pixels.size());
  image.format = bmp ? "bmp" : "tga";
  image.source_channels = static_cast<std::uint32_t>(channels);
  image.source_bits = 8;
  return true;
}
