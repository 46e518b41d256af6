/*
 * Shows a message and then ends the process, and builds such messages from a format and a name.
 */
#include "player/startup/fatal_exit.h"

#include <cstdio>
#include <cstdlib>

#include "player/window/player_message.h"

void fatal_exit(const char* text, int exit_code) {
  show_player_message(text, "Fatal Error", korv::MessageBoxIcon::warning);
  std::fflush(stderr);
  std::exit(exit_code);
}

std::string fatal_text(const char* format, const char* name) {
  char text[512];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  // Null is replaced because "%s" with a null pointer is undefined.
  std::snprintf(text, sizeof text, format, name != nullptr ? name : "");
#pragma GCC diagnostic pop
  return text;
}
