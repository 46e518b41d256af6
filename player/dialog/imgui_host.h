// Dear ImGui on a window someone else made: korv edit draws its interface into the
// player's device window over the device's own context, so the preview the device draws
// into an offscreen buffer shows as an ImGui image. The host feeds the window's events
// to ImGui and the device, says when the window is to close, and shows each frame.
// Tests drive it headless: step's input runs after the back ends read their input.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gldevice/frame_image.h"

struct ImGuiContext;

struct HostEventsC {
  bool close = false;  // the window's close button or the session's end
  bool redraw = false;  // something happened that the next frame should show
  // The editor's keys pressed, in order, unless a text field has the keyboard: ' '
  // (Space), 'h' 'e' (Home, End), '<' '>' (Left, Right), '[' ']' (Page Up, Page Down),
  // 'l' (L), 'x' (Delete), and with Ctrl 'z' (Z), 'Z' (Shift+Z or Y), 's' (S), 'q' (Q). Taken
  // from the events, so a key pressed and let go between two frames still counts.
  std::string keys;
};

class ImGuiHostC {
 public:
  ImGuiHostC() = default;
  ImGuiHostC(const ImGuiHostC&) = delete;
  ImGuiHostC& operator=(const ImGuiHostC&) = delete;
  ~ImGuiHostC();

  // window and context are the SDL window and OpenGL context to draw in.
  bool attach(void* window, void* context, std::string& error);
  bool attached() const { return imgui_ != nullptr; }

  // Takes every waiting event, waiting up to wait_ms for the first when there is none.
  HostEventsC poll(int wait_ms = 0);
  void begin_frame(const std::function<void()>& input = {});
  // Renders ImGui over a cleared window and shows it; with capture, keeps the pixels.
  void end_frame();
  void set_capture(bool capture) { capture_ = capture; }
  const FrameImageC& last_frame() const { return last_frame_; }
  void set_title(const std::string& title);

 private:
  void* window_ = nullptr;
  void* context_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  bool capture_ = false;
  FrameImageC last_frame_;
  std::string title_;
};
