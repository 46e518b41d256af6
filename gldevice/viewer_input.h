// What the toolbox's interactive viewers (korv view, korv play) need of the device
// window beyond the frame loop's poll: the mouse drags, wheel turns and keys since the
// last frame, and the window's title. Escape and closing the window end the run as in
// the player. It reads SDL's events, so it lives with the device that owns the window.
#pragma once

#include <string>

struct ViewerInputC {
  bool quit = false;
  // Pixels the mouse moved with its left button held (right and down positive).
  float drag_x = 0.0f;
  float drag_y = 0.0f;
  // Wheel notches, away from the user positive.
  float wheel = 0.0f;
  // The viewer's keys pressed, in order: '0' to '9', 'c', ' ', and for korv play
  // '<' '>' (Left, Right), '[' ']' (Page Up, Page Down), 'h' (Home) and 'l'.
  std::string keys;
  // The window was uncovered, resized or shown again: a viewer that draws only on
  // change draws a frame.
  bool redraw = false;
};

// Takes every waiting event; those of window (the device's get_hwnd) add to input.
void poll_viewer_window(void* window, ViewerInputC& input);
void set_viewer_window_title(void* window, const std::string& title);
