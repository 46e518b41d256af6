// The choices the setup dialog makes for the run (full screen or window, and the
// full-screen resolution), the resolution table, and how a run without a person makes
// them: KORV_SETUP=window|fullscreen answers the dialog, KORV_HEADLESS=1 draws
// offscreen and shows no dialog and no boxes.
#pragma once

#include <cstdint>

struct SetupChoicesC {
  bool full_screen = false;
  std::uint32_t resolution_index = 3;
};

// The process's choices, written by the setup step.
SetupChoicesC& setup_choices();

struct ScreenSizeC {
  std::int32_t width = 640;
  std::int32_t height = 480;
};

inline constexpr std::uint32_t kResolutionCount = 9;
// The full-screen size of a resolution index; 640 x 480 for an index past the table.
ScreenSizeC full_screen_size(std::uint32_t resolution_index);

// Asks for the run's choices; false when the user chose to exit. KORV_SETUP and
// KORV_HEADLESS answer without a person; otherwise the run plays in a window.
bool run_setup();
