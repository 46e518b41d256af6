// The limits every image decoder checks before it allocates pixels, so that a damaged
// or hostile file gives an error instead of a huge allocation. Decoders of every image
// module call check_image_size with the size a file declares.
#pragma once

#include <cstdint>
#include <string>

#include "platform/regular_file.h"

inline constexpr std::uint64_t kMaxImageFileBytes = 256ull * 1024 * 1024;
// Picture files larger than that are refused before a byte is read.
inline constexpr korv::FileLimitC kImageFileLimit{kMaxImageFileBytes, "a picture"};
inline constexpr std::uint32_t kMaxImageSide = 16384;
inline constexpr std::uint64_t kMaxImagePixels = 8192ull * 8192;

// True when a picture of width x height may be decoded; otherwise error says why.
bool check_image_size(std::uint64_t width, std::uint64_t height, std::string& error);
