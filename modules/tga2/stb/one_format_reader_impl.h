// The body of one single-format stb_image reader, included once by each format's file
// after it has chosen its STBI_ONLY_ format: stb's functions stay static to that file.
// The file then defines header_reason, which says why its format's header was refused
// (stb's own header check ends with "unknown image type" whatever the reason was).
#pragma once

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <limits>

#include "modules/tga2/stb/one_format_reader.h"

namespace {

std::string header_reason(std::span<const std::uint8_t> bytes);

// stb's reasons are short codes; these say them in words.
std::string stb_reason() {
  static constexpr struct {
    const char* code;
    const char* words;
  } kReasons[] = {
      {"not BMP", "not a BMP file"},
      {"bad BMP", "the header is damaged"},
      {"unknown BMP", "a header of a size no BMP version has"},
      {"BMP RLE", "run-length compressed pixels, which this reader does not take"},
      {"BMP JPEG/PNG", "JPEG, PNG or unknown compression, which this reader does not take"},
      {"bad bpp", "an unsupported number of bits per pixel"},
      {"bad masks", "damaged colour masks"},
      {"bad offset", "the pixels are said to start inside the header"},
      {"invalid", "a damaged header or palette"},
      {"bad format", "an unknown pixel format"},
      {"bad palette", "a damaged colour map"},
      {"too large", "the image is too large"},
      {"outofmem", "out of memory"},
  };
  const std::string reason = stbi_failure_reason() != nullptr ? stbi_failure_reason() : "";
  // What stb says when the one format it has turned the header down without a word.
  if (reason.empty() || reason == "unknown image type") {
    return "a header of a kind this reader does not take, or damaged";
  }
  for (const auto& known : kReasons) {
    if (reason == known.code) {
      return known.words;
    }
  }
  return reason;
}

bool fits_int(std::span<const std::uint8_t> bytes, std::string& reason) {
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    reason = "the file is too large";
    return false;
  }
  return true;
}

bool one_format_info(std::span<const std::uint8_t> bytes, std::int64_t& width,
                     std::int64_t& height, int& channels, std::string& reason) {
  if (!fits_int(bytes, reason)) {
    return false;
  }
  int w = 0;
  int h = 0;
  if (stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels) == 0) {
    reason = header_reason(bytes);
    return false;
  }
  width = w;
  height = h;
  return true;
}

void free_pixels(unsigned char* pixels) { stbi_image_free(pixels); }

OneFormatPixelsC one_format_load(std::span<const std::uint8_t> bytes, int channels,
                                 std::string& reason) {
  OneFormatPixelsC result;
  if (!fits_int(bytes, reason)) {
    return result;
  }
  int ignored_channels = 0;
  result.pixels = std::unique_ptr<unsigned char, OneFormatPixelsC::FreeC>(
      stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &result.width,
                            &result.height, &ignored_channels, channels),
      OneFormatPixelsC::FreeC{free_pixels});
  if (!result.pixels) {
    reason = stb_reason();
  }
  return result;
}

}  // namespace
