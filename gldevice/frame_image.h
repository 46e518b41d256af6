// One captured frame: RGBA bytes, rows top-down (the order image files use). The
// device fills it from the back buffer before the swap; write_png stores it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FrameImageC {
 public:
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4 bytes

  // The pixel at (x, y) counted from the top-left corner; no bounds check.
  const std::uint8_t* pixel(std::int32_t x, std::int32_t y) const {
    return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
  }

  // The frame as the bytes of an 8-bit RGBA PNG file.
  bool encode_png(std::vector<std::uint8_t>& bytes, std::string* error) const;
  // Writes the PNG file whole (a failure keeps an earlier file of that name). On
  // failure returns false and says why in error ("cannot write NAME: why").
  bool write_png(const std::string& path, std::string* error) const;
};
