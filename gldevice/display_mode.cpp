/*
 * Decides how to go full screen by computation alone; nothing here touches the display.
 * plan_full_screen first asks whether the display can change its size at all, then lets
 * choose_display_mode pick a mode, and returns a plan for the caller to carry out.
 */
#include "gldevice/display_mode.h"

#include <algorithm>
#include <vector>

std::optional<DisplayModeC> choose_display_mode(std::span<const DisplayModeC> modes,
                                                std::int32_t width, std::int32_t height,
                                                std::int32_t bits_per_pixel) {
  std::vector<DisplayModeC> ascending(modes.begin(), modes.end());
  // Stable, so modes of equal size keep the display's own order (best refresh first).
  std::stable_sort(ascending.begin(), ascending.end(),
                   [](const DisplayModeC& a, const DisplayModeC& b) {
                     // 64-bit products, so large sizes cannot overflow. Equal areas go by width:
                     // 1200x800 comes before 1280x750.
                     const std::int64_t area_a = std::int64_t{a.width} * a.height;
                     const std::int64_t area_b = std::int64_t{b.width} * b.height;
                     if (area_a != area_b) {
                       return area_a < area_b;
                     }
                     return a.width < b.width;
                   });
  // -1 becomes 4294967295, wider than any mode.
  const auto wanted_width = static_cast<std::uint32_t>(width);
  const auto wanted_height = static_cast<std::uint32_t>(height);
  // With 800x600, 1024x768 and 1280x720 at the right depth, a wish for 1100x700 passes over the
  // first two and takes 1280x720.
  for (const DisplayModeC& mode : ascending) {
    if (mode.bits_per_pixel == bits_per_pixel &&
        static_cast<std::uint32_t>(mode.width) >= wanted_width &&
        static_cast<std::uint32_t>(mode.height) >= wanted_height) {
      return mode;
    }
  }
  return std::nullopt;
}

FullScreenPlanC plan_full_screen(std::span<const DisplayModeC> modes, const DisplayModeC& desktop,
                                 std::int32_t width, std::int32_t height,
                                 std::int32_t bits_per_pixel) {
  // Only a mode of another size is one the display could change to.
  const bool can_change = std::any_of(modes.begin(), modes.end(), [&](const DisplayModeC& m) {
    return m.width > 0 && m.height > 0 && (m.width != desktop.width || m.height != desktop.height);
  });
  // Tested before choosing: a lone 1024x768 desktop asked for 1920x1080 would otherwise be
  // refused.
  if (!can_change) {
    return {FullScreenWayC::cover_desktop, desktop};
  }
  const std::optional<DisplayModeC> found =
      choose_display_mode(modes, width, height, bits_per_pixel);
  if (!found) {
    return {FullScreenWayC::refuse, {}};
  }
  // Refresh rate and format are ignored here, so a difference in those alone causes no switch.
  if (found->width == desktop.width && found->height == desktop.height &&
      found->bits_per_pixel == desktop.bits_per_pixel) {
    return {FullScreenWayC::cover_desktop, desktop};
  }
  return {FullScreenWayC::change_mode, *found};
}
