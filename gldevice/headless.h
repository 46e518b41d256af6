// Headless runs: KORV_HEADLESS=1 selects SDL's offscreen video driver, so the same
// device code renders with no display. Call before SDL's video starts; the device
// calls it itself in init_device.
#pragma once

namespace korv {

// Sets SDL_VIDEODRIVER=offscreen when KORV_HEADLESS=1, and gives SDL a private
// XDG_RUNTIME_DIR when none is set (SDL complains without one).
void apply_headless_environment();

// True when no one can see or answer a window: the offscreen or dummy video driver,
// or KORV_HEADLESS=1. Message boxes then only write their line.
bool is_headless();

// A message box without owner and with an OK button when someone can answer it;
// always also one line on stderr.
void show_error_box(const char* text, const char* caption);

}  // namespace korv
