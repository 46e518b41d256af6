#include "gldevice/headless.h"

#include <SDL.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace korv {

namespace {

bool env_is(const char* name, const char* value) {
  const char* actual = std::getenv(name);
  return actual != nullptr && std::strcmp(actual, value) == 0;
}

bool is_offscreen_driver(const char* name) {
  return name != nullptr &&
         (std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0);
}

}  // namespace

bool headless_requested() { return env_is("KORV_HEADLESS", "1"); }

bool start_video(bool offscreen) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
    return true;
  }
  if (!offscreen) {
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  // An overriding hint wins over SDL_VIDEODRIVER; it is only needed while the driver is
  // chosen, and goes again so that nothing later reads it.
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
  const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_ResetHint(SDL_HINT_VIDEODRIVER);
  return started;
}

void provide_runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') {
    return;
  }
  const std::string folder = "/tmp/korv-runtime-" + std::to_string(getuid());
  // An existing folder is used only when it is ours and private, as XDG asks.
  struct stat info {};
  if (mkdir(folder.c_str(), 0700) == 0 ||
      (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
       info.st_uid == getuid() && (info.st_mode & 077) == 0)) {
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
}

bool is_headless() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && is_offscreen_driver(SDL_GetCurrentVideoDriver())) {
    return true;
  }
  return headless_requested() || is_offscreen_driver(std::getenv("SDL_VIDEODRIVER"));
}

void show_error_box(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  if (!is_headless()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
  }
}

}  // namespace korv
