#include "player/window/device_window.h"

#include <SDL.h>

#include "gldevice/headless.h"
#include "gldevice/opengl_device.h"
#include "platform/debug_log.h"

namespace {

bool video_started_for_cursor = false;

}  // namespace

void start_event_queue() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0 && SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    korv::debug_logf("no event queue: %s\n", SDL_GetError());
  }
}

bool escape_key_waiting() {
  if (SDL_WasInit(SDL_INIT_EVENTS) == 0) {
    return false;
  }
  SDL_PumpEvents();
  // Far more key presses than wait between two load steps; any further ones are
  // looked at in the next step.
  constexpr int kLookedAt = 64;
  SDL_Event keys[kLookedAt];
  const int count = SDL_PeepEvents(keys, kLookedAt, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYDOWN);
  for (int i = 0; i < count; ++i) {
    if (keys[i].key.keysym.sym == SDLK_ESCAPE) {
      return true;
    }
  }
  return false;
}

DeviceWindowEventC poll_device_window(void* window) {
  SDL_Event event;
  if (SDL_PollEvent(&event) == 0) {
    return DeviceWindowEventC::none;
  }
  // SDL turns SIGINT and SIGTERM into this event: ending playback the usual way
  // restores the display mode and closes the sound library.
  if (event.type == SDL_QUIT) {
    return DeviceWindowEventC::quit;
  }
  const Uint32 window_id =
      window != nullptr ? SDL_GetWindowID(static_cast<SDL_Window*>(window)) : 0;
  // SDL window ids start at 1, so 0 means no window; the event is dropped yet reported as handled,
  // as the queue may hold more.
  if (window_id == 0) {
    return DeviceWindowEventC::handled;
  }
  if (is_device_quit_event(event)) {
    return event.user.windowID == window_id ? DeviceWindowEventC::quit
                                            : DeviceWindowEventC::handled;
  }
  SDL_Window* event_window = nullptr;
  switch (event.type) {
    case SDL_WINDOWEVENT:
      event_window = SDL_GetWindowFromID(event.window.windowID);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      event_window = SDL_GetWindowFromID(event.key.windowID);
      break;
    default:
      break;
  }
  // Other event types leave event_window null, which cannot equal window here, so they are
  // dropped.
  if (event_window == window) {
    OpenGLDeviceC::dispatch_event(event);
  }
  return DeviceWindowEventC::handled;
}

void hide_cursor(bool offscreen) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (!korv::start_video(offscreen)) {
      return;
    }
    video_started_for_cursor = true;
  }
  int shown = SDL_ShowCursor(SDL_DISABLE);
  // A negative answer is an error and ends the loop; the cap of 100 keeps a cursor that stays
  // shown from hanging start-up.
  for (int round = 0; shown > 0 && round < 100; ++round) {
    shown = SDL_ShowCursor(SDL_DISABLE);
  }
}

void show_cursor() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    return;
  }
  int shown = SDL_ShowCursor(SDL_ENABLE);
  for (int round = 0; shown < 0 && round < 100; ++round) {
    shown = SDL_ShowCursor(SDL_ENABLE);
  }
  if (video_started_for_cursor) {
    // Stops the video system only if hide_cursor started it.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    video_started_for_cursor = false;
  }
}
