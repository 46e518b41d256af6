#define STBI_ONLY_BMP
#include "modules/tga2/stb/one_format_reader_impl.h"

namespace {

// The header read again by the part of stb that gives the reason ("BMP RLE", "bad BMP").
std::string header_reason(std::span<const std::uint8_t> bytes) {
  stbi__context context;
  stbi__start_mem(&context, bytes.data(), static_cast<int>(bytes.size()));
  stbi__bmp_data info{};
  info.all_a = 255;
  stbi__bmp_parse_header(&context, &info);
  return stb_reason();
}

}  // namespace

const OneFormatReaderC kStbBmpReader{one_format_info, one_format_load};
