/*
 * Passes each message to korv's own call first and adds an SDL box only when a display is named
 * and the run is not headless.
 */
#include "player/window/player_message.h"

#include <SDL.h>

#include <cstdlib>

#include "gldevice/headless.h"

namespace {

bool env_set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

Uint32 box_flags(korv::MessageBoxIcon icon) {
  switch (icon) {
    case korv::MessageBoxIcon::error:
      return SDL_MESSAGEBOX_ERROR;
    case korv::MessageBoxIcon::warning:
      return SDL_MESSAGEBOX_WARNING;
    default:
      return SDL_MESSAGEBOX_INFORMATION;
  }
}

}  // namespace

bool player_messages_interactive() {
  // An empty DISPLAY counts as unset; either variable is enough.
  return !korv::is_headless() && (env_set("DISPLAY") || env_set("WAYLAND_DISPLAY"));
}

void show_player_message(const char* text, const char* caption, korv::MessageBoxIcon icon) {
  korv::show_message_box(text, caption, icon);
  if (player_messages_interactive()) {
    // The call blocks until the box is answered and works even before SDL is initialised, as early
    // start-up errors need.
    SDL_ShowSimpleMessageBox(box_flags(icon), caption != nullptr ? caption : "",
                             text != nullptr ? text : "", nullptr);
  }
}
