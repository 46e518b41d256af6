#define STBI_ONLY_TGA
#include "modules/tga2/stb/one_format_reader_impl.h"

namespace {

// stb's TGA header check refuses without a reason of its own.
std::string header_reason(std::span<const std::uint8_t> /*bytes*/) { return stb_reason(); }

}  // namespace

const OneFormatReaderC kStbTgaReader{one_format_info, one_format_load};
