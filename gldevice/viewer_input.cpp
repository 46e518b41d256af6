/*
 * Drains SDL's event queue and sorts it into the caller's input record. Drags and wheel turns add
 * up, keys append and flags only turn on, so the caller must start from a fresh record for each
 * frame. Key and window events are also passed on to the device code, whichever window they belong
 * to.
 */
#include "gldevice/viewer_input.h"

#include <SDL.h>

#include "gldevice/opengl_device.h"

namespace {

// Zero marks a key that is not bound, which the poll loop then leaves out.
char viewer_key(SDL_Keycode key) {
  if (key >= SDLK_0 && key <= SDLK_9) {
    return static_cast<char>('0' + (key - SDLK_0));
  }
  // The keypad codes run from 1 to 9 with 0 after them, so 0 needs its own case below.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) {
    return static_cast<char>('1' + (key - SDLK_KP_1));
  }
  switch (key) {
    case SDLK_KP_0:
      return '0';
    case SDLK_c:
      return 'c';
    case SDLK_SPACE:
      return ' ';
    case SDLK_LEFT:
      return '<';
    case SDLK_RIGHT:
      return '>';
    case SDLK_PAGEUP:
      return '[';
    case SDLK_PAGEDOWN:
      return ']';
    case SDLK_HOME:
      return 'h';
    case SDLK_l:
      return 'l';
    default:
      return '\0';
  }
}

}  // namespace

void poll_viewer_window(void* window, ViewerInputC& input) {
  const Uint32 window_id =
      window != nullptr ? SDL_GetWindowID(static_cast<SDL_Window*>(window)) : 0;
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_QUIT) {
      input.quit = true;
      continue;
    }
    if (is_device_quit_event(event)) {
      // A quit for another window is consumed without effect, and one seen earlier is kept.
      input.quit = input.quit || event.user.windowID == window_id;
      continue;
    }
    switch (event.type) {
      case SDL_MOUSEMOTION:
        if (event.motion.windowID == window_id && (event.motion.state & SDL_BUTTON_LMASK) != 0) {
          input.drag_x += static_cast<float>(event.motion.xrel);
          input.drag_y += static_cast<float>(event.motion.yrel);
        }
        break;
      case SDL_MOUSEWHEEL:
        if (event.wheel.windowID == window_id) {
          const float notches = static_cast<float>(event.wheel.y);
          // A flipped wheel reports its turns with the sign reversed; negating restores away from
          // the user as positive.
          input.wheel += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches;
        }
        break;
      case SDL_KEYDOWN:
        // Held keys count once here, but their repeats still reach the device below.
        if (event.key.windowID == window_id && event.key.repeat == 0) {
          if (const char key = viewer_key(event.key.keysym.sym)) {
            input.keys.push_back(key);
          }
        }
        OpenGLDeviceC::dispatch_event(event);
        break;
      case SDL_WINDOWEVENT:
        if (event.window.windowID == window_id &&
            (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
             event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
             event.window.event == SDL_WINDOWEVENT_SHOWN ||
             event.window.event == SDL_WINDOWEVENT_RESTORED)) {
          input.redraw = true;
        }
        OpenGLDeviceC::dispatch_event(event);
        break;
      case SDL_KEYUP:
        OpenGLDeviceC::dispatch_event(event);
        break;
      default:
        break;
    }
  }
}

void set_viewer_window_title(void* window, const std::string& title) {
  if (window != nullptr) {
    SDL_SetWindowTitle(static_cast<SDL_Window*>(window), title.c_str());
  }
}
