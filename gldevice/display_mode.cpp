/*
 * Picks a display mode by sorting a copy of the list by area, then width, and returning the first
 * mode of the wanted depth that is large enough; the caller's list keeps its order.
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
                     const std::int64_t area_a = std::int64_t{a.width} * a.height;
                     const std::int64_t area_b = std::int64_t{b.width} * b.height;
                     if (area_a != area_b) {
                       return area_a < area_b;
                     }
                     return a.width < b.width;
                   });
  // A negative size becomes a huge unsigned number, -1 for instance 4294967295, which no real mode
  // reaches.
  const auto wanted_width = static_cast<std::uint32_t>(width);
  const auto wanted_height = static_cast<std::uint32_t>(height);
  // Wanting 1000 x 700 from 1280 x 720 and 1024 x 768 gives 1024 x 768, whose area is smaller
  // (786432 against 921600).
  for (const DisplayModeC& mode : ascending) {
    if (mode.bits_per_pixel == bits_per_pixel &&
        static_cast<std::uint32_t>(mode.width) >= wanted_width &&
        static_cast<std::uint32_t>(mode.height) >= wanted_height) {
      return mode;
    }
  }
  return std::nullopt;
}
