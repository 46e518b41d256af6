// A decoded picture as the image importers keep it: 8-bit RGB or RGBA pixels, rows
// from top to bottom, and what the file itself held (format, channels, bits).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

struct DecodedImageC {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t channels = 0;  // 3 or 4, of pixels
  std::vector<std::uint8_t> pixels;

  // The file's own description.
  std::string format;                // "png", "jpeg", "jp2", "j2k"
  std::uint32_t source_channels = 0;  // 1 grey, 2 grey + alpha, 3 colour, 4 colour + alpha
  std::uint32_t source_bits = 0;      // bits per channel

  std::size_t row_bytes() const { return static_cast<std::size_t>(width) * channels; }
  // Sizes the pixel buffer for width x height x channels (after the size check).
  void allocate(std::uint32_t w, std::uint32_t h, std::uint32_t c) {
    width = w;
    height = h;
    channels = c;
    pixels.assign(static_cast<std::size_t>(w) * h * c, 0);
  }
  // True when some pixel's alpha is below 255.
  bool has_transparency() const;
};

// A decoder: reads bytes into image, or returns false with a one-line reason.
using ImageDecodeFn = bool (*)(std::span<const std::uint8_t> bytes, DecodedImageC& image,
                               std::string& error);
