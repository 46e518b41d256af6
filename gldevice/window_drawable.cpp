#include "gldevice/window_drawable.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstring>

void get_window_drawable_size(SDL_Window* window, std::int32_t& width, std::int32_t& height) {
  width = 0;
  height = 0;
  if (window == nullptr) {
    return;
  }
  SDL_GL_GetDrawableSize(window, &width, &height);
#if defined(SDL_VIDEO_DRIVER_X11)
  // Other drivers (offscreen above all) have no window system to ask, and asking
  // would leave an error text behind.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) {
    return;
  }
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    Window root = 0;
    int x = 0;
    int y = 0;
    unsigned int real_width = 0;
    unsigned int real_height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // A round trip: the answer reflects every request made before it.
    if (XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &real_width,
                     &real_height, &border, &depth) != 0) {
      width = static_cast<std::int32_t>(real_width);
      height = static_cast<std::int32_t>(real_height);
    }
  }
#endif
}
