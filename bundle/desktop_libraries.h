// The shared libraries a production player may count on: what every desktop with a
// graphics driver and sound has (glibc, libstdc++ and libgcc, libGL and Mesa's pieces, the
// X11 and Wayland client libraries, ALSA and PulseAudio; docs/player.md says why each is
// counted on), and SDL, which the player carries inside itself for the modules it maps.
// korv pack carries in the bundle every other library a module needs; korv check reports
// any a player still needs.
#pragma once

#include <string_view>

// Oldest desktop glibc and libstdc++ a player must run on: no symbol version above these.
inline constexpr char kDesktopGlibcVersion[] = "GLIBC_2.35";
inline constexpr char kDesktopLibstdcxxVersion[] = "GLIBCXX_3.4.30";

// True for the library file name (a DT_NEEDED entry such as "libX11.so.6") of a desktop's.
bool is_desktop_library(std::string_view name);

// True for a library the player provides itself to the modules it loads.
bool is_player_provided_library(std::string_view name);
