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

}  // namespace

void apply_headless_environment() {
  if (env_is("KORV_HEADLESS", "1")) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') {
    const std::string folder = "/tmp/korv-runtime-" + std::to_string(getuid());
    // An existing folder is used only when it is ours and private, as XDG asks.
    struct stat info {};
    if (mkdir(folder.c_str(), 0700) == 0 ||
        (lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
         info.st_uid == getuid() && (info.st_mode & 077) == 0)) {
      setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
  }
}

bool is_headless() {
  return env_is("KORV_HEADLESS", "1") || env_is("SDL_VIDEODRIVER", "offscreen") ||
         env_is("SDL_VIDEODRIVER", "dummy");
}

void show_error_box(const char* text, const char* caption) {
  std::fprintf(stderr, "%s: %s\n", caption, text);
  if (!is_headless()) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
  }
}

}  // namespace korv
