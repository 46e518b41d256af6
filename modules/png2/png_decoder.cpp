#include "modules/png2/png_decoder.h"

#include <png.h>

#include <cstring>

#include "modules/image_common/image_limits.h"

const ImageFormatC kPngImageFormat{0x12c4aa04, 0xea423b32, "PNG Image", decode_png};

namespace {

// Deflate's best ratio: no PNG holds more than this many bytes of rows per byte of file.
constexpr std::uint64_t kDeflateMaxRatio = 1032;

std::uint32_t read_be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::uint32_t samples_per_pixel(std::uint8_t colour_type) {
  switch (colour_type) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey + alpha
    case 6: return 4;  // RGBA
    default: return 0;
  }
}

// libpng allocates each ancillary chunk at the length its header declares before it
// reads the data, so a few damaged bytes could ask for up to 2 GB. From memory every
// chunk up to IEND must fit the bytes that are left; the walk checks that first.
bool chunk_lengths_fit(std::span<const std::uint8_t> bytes, std::string& error) {
  std::size_t position = 8;
  while (bytes.size() - position >= 8) {
    const std::uint64_t length = read_be32(bytes.data() + position);
    const std::string type(reinterpret_cast<const char*>(bytes.data() + position + 4), 4);
    // Chunk data and its CRC after the 8-byte length and type.
    if (length + 4 > bytes.size() - position - 8) {
      error = "PNG: a chunk declares " + std::to_string(length) +
              " bytes, more than the file holds (cut short or damaged)";
      return false;
    }
    if (type == "IEND") {
      break;
    }
    position += 8 + static_cast<std::size_t>(length) + 4;
  }
  return true;
}

struct PngImageGuardC {
  png_image* image;
  ~PngImageGuardC() { png_image_free(image); }
};

std::string png_message(const png_image& png, const char* fallback) {
  return png.message[0] != '\0' ? std::string("PNG: ") + png.message : fallback;
}

}  // namespace

bool decode_png(std::span<const std::uint8_t> bytes, DecodedImageC& image, std::string& error) {
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  // The header chunk must come first (Apple's CgBI files put theirs after another).
  if (bytes.size() < 33 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
    error = "the PNG file does not begin with its header chunk (IHDR)";
    return false;
  }
  const std::uint32_t width = read_be32(bytes.data() + 16);
  const std::uint32_t height = read_be32(bytes.data() + 20);
  const std::uint8_t depth = bytes[24];
  const std::uint8_t colour_type = bytes[25];
  const std::uint32_t samples = samples_per_pixel(colour_type);
  if (samples == 0 || depth == 0 || depth > 16) {
    error = "the PNG header has an unknown colour type or bit depth";
    return false;
  }
  if (!check_image_size(width, height, error)) {
    return false;
  }
  const std::uint64_t row_bytes = (std::uint64_t{width} * samples * depth + 7) / 8 + 1;
  if (row_bytes * height > kDeflateMaxRatio * bytes.size()) {
    error = "the PNG file is far too small for its declared size (" + std::to_string(width) +
            " x " + std::to_string(height) + ")";
    return false;
  }

  if (!chunk_lengths_fit(bytes, error)) {
    return false;
  }

  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  PngImageGuardC guard{&png};
  if (png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()) == 0) {
    error = png_message(png, "the PNG header does not read");
    return false;
  }
  if (png.width != width || png.height != height) {
    error = "the PNG header does not read";
    return false;
  }
  // 16-bit files without gamma information are sRGB like 8-bit ones, not linear.
  png.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  const bool colour = (colour_type & 2) != 0;
  png.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  image.allocate(width, height, alpha ? 4 : 3);
  if (png_image_finish_read(&png, nullptr, image.pixels.data(),
                            static_cast<png_int_32>(image.row_bytes()), nullptr) == 0) {
    error = png_message(png, "the PNG image data does not decode");
    image.pixels.clear();
    return false;
  }
  image.format = "png";
  image.source_channels = (colour ? 3 : 1) + (alpha ? 1 : 0);
  image.source_bits = depth;  // of a palette image: bits per index
  return true;
}
