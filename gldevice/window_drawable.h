// The size in pixels of what a device window really draws into. SDL reports the size
// it asked for: a full-screen window on an X server without a window manager to grant
// the request keeps its old size while SDL reports the screen's, and a letterbox sized
// from SDL's figure would be cut off. On X11 the server is asked; elsewhere SDL's
// drawable size is all there is.
#pragma once

#include <cstdint>

struct SDL_Window;

void get_window_drawable_size(SDL_Window* window, std::int32_t& width, std::int32_t& height);
