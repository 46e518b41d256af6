// The player's message boxes ("Load Error", "Error", "FMOD Error", "Fatal Error"):
// always one line on stderr, and a modal SDL box without owner when someone can
// answer it (a display is there and the run is not headless).
#pragma once

#include "platform/message_box.h"

void show_player_message(const char* text, const char* caption, korv::MessageBoxIcon icon);

// True when a box would be shown: not headless, and an X11 or Wayland display is set.
bool player_messages_interactive();
