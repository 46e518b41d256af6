// Full-screen display modes and the rule that picks one: among the display's modes,
// taken in ascending size, the first whose depth equals the wanted depth and whose
// width and height are at least the wanted ones. No closest fit, no refresh preference.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

struct DisplayModeC {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Bytes per pixel times 8, as desktops report it (32 for 8-bit RGB in 4 bytes).
  std::int32_t bits_per_pixel = 0;
  std::int32_t refresh_rate = 0;
  std::uint32_t format = 0;  // the platform's own pixel format code

  bool operator==(const DisplayModeC&) const = default;
};

// Wanted sizes compare unsigned, so a negative size matches no mode.
std::optional<DisplayModeC> choose_display_mode(std::span<const DisplayModeC> modes,
                                                std::int32_t width, std::int32_t height,
                                                std::int32_t bits_per_pixel);
