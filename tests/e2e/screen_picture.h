// A picture of a whole X screen as its server shows it (every window on it), for tests
// that check where a program's picture went. Kept apart so Xlib's macros stay out of
// the tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

// 0xRRGGBB a pixel, rows from the top; width 0 when the display cannot be read.
struct ScreenPictureC {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

ScreenPictureC take_screen_picture(const std::string& display_name);

}  // namespace e2e
