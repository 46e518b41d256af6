// Full-screen display modes and the rule that picks one: among the display's modes,
// taken in ascending size, the first whose depth equals the wanted depth and whose
// width and height are at least the wanted ones. No closest fit, no refresh preference.
// A display that cannot change its mode is covered as it is.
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

enum class FullScreenWayC {
  change_mode,    // switch the display to the chosen mode
  cover_desktop,  // leave the mode as it is and cover the whole desktop
  refuse,         // no mode fits
};

struct FullScreenPlanC {
  FullScreenWayC way = FullScreenWayC::refuse;
  DisplayModeC mode;  // the chosen mode, for change_mode
};

// How to go full screen on a display with these modes whose desktop shows `desktop`.
// A display that lists no mode of another size than the desktop's cannot change its
// mode (the offscreen driver lists none; an X server without mode switching, as Xvfb,
// lists only the desktop's): full screen covers the desktop as it is, whatever size was
// wanted, and the layout is letterboxed into it. Elsewhere the chosen mode is switched
// to, unless it is the desktop's own size and depth, which needs no switch.
FullScreenPlanC plan_full_screen(std::span<const DisplayModeC> modes, const DisplayModeC& desktop,
                                 std::int32_t width, std::int32_t height,
                                 std::int32_t bits_per_pixel);
