// Headless runs: the owner of the devices (the player, from KORV_HEADLESS=1 read at the
// program's start, or korv render) chooses SDL's offscreen video driver for them, so
// the same device code renders with no display. The choice is handed to SDL when its
// video starts; the process environment is left as it is.
#pragma once

namespace korv {

// KORV_HEADLESS=1: the user asks for offscreen devices. Read once where a program starts.
bool headless_requested();

// Starts SDL's video, on the offscreen driver when offscreen is true (whatever
// SDL_VIDEODRIVER says), otherwise on the driver SDL picks. True when it runs, also
// when it was running already (then on the driver it has).
bool start_video(bool offscreen);

// Gives SDL and the libraries below it a private XDG_RUNTIME_DIR when none is set (they
// complain without one). Called once where a program starts.
void provide_runtime_folder();

// True when no one can see or answer a window: SDL's video runs on the offscreen or
// dummy driver, SDL_VIDEODRIVER names one of them, or KORV_HEADLESS=1. Message boxes
// then only write their line.
bool is_headless();

// A message box without owner and with an OK button when someone can answer it;
// always also one line on stderr.
void show_error_box(const char* text, const char* caption);

}  // namespace korv
