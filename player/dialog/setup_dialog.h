// The setup dialog and the loading window: one small borderless window titled "Kelp4",
// drawn with Dear ImGui on SDL2 and OpenGL. The setup dialog shows the production's
// picture, the "Fullscreen" box, the resolution list and the buttons "www", "play"
// (Enter) and "exit" (Escape, closing the window); after "play" the same window
// becomes the loading window: the loading picture, every control disabled and a
// progress bar, repainted from the document loader's progress on the main thread.
// The start-up sequence (player/startup) drives it; tests drive it headless.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "gldevice/frame_image.h"
#include "player/dialog/dialog_layout.h"
#include "player/dialog/dialog_picture.h"

// What the person chooses: full screen (checked on opening) and the resolution index
// into the resolution table (3, "800 x 600", on opening).
struct SetupFormC {
  bool full_screen = true;
  std::uint32_t resolution_index = 3;
};

enum class SetupResultC { open, play, exit };

struct ImGuiContext;
struct SDL_Window;

class SetupDialogC {
 public:
  using OpenPageCallback = std::function<void(const std::string& address)>;

  SetupDialogC();
  SetupDialogC(const SetupDialogC&) = delete;
  SetupDialogC& operator=(const SetupDialogC&) = delete;
  ~SetupDialogC();

  // Makes the window, its OpenGL context and the ImGui state, and takes the pictures
  // (an empty picture leaves its place blank). False with the reason when the video
  // system or the window cannot start.
  bool open(const DialogPictureC& setup_picture, const DialogPictureC& loading_picture,
            std::uint32_t resolution_index, std::string& error);
  // The title of both windows (the task bar shows it); "Kelp4" unless set before open.
  void set_title(std::string title) { title_ = std::move(title); }
  const std::string& title() const { return title_; }
  bool is_open() const { return window_ != nullptr; }

  // Takes the queued events and draws one frame. input runs after the back ends have
  // read their input and before ImGui starts the frame: tests set the mouse there.
  SetupResultC step(const std::function<void()>& input = {});
  // step until "play" or "exit", waiting for events in between.
  SetupResultC run();
  const SetupFormC& form() const { return form_; }

  // What "www" does; by default the web page opens in the user's browser.
  void set_open_page(OpenPageCallback callback) { open_page_ = std::move(callback); }

  // The loading window: the same window, the loading picture, the controls disabled.
  void show_loading();
  // Posts the loading fraction (0 to 1) to the window's event queue, takes the queue
  // and repaints when the shown whole percentage changed and the last repaint is at
  // least the repaint interval old.
  void post_progress(float fraction);
  void set_repaint_interval(std::uint32_t milliseconds) { repaint_interval_ms_ = milliseconds; }
  float progress() const { return progress_; }
  // True once Escape was pressed in the loading window: the run ends without playing.
  bool escape_while_loading() const { return escape_while_loading_; }

  // Removes the window, its context and the ImGui state. A termination request that
  // arrived while loading is posted again for the frame loop to see.
  void close();

  // Keeps every drawn frame's pixels (read before it is shown) in last_frame.
  void set_capture(bool capture) { capture_ = capture; }
  const FrameImageC& last_frame() const { return last_frame_; }
  // Where a control was drawn in the last frame, by its text ("Fullscreen", "www",
  // "play", "exit"), "list" for the resolution list and, while the list is open, each
  // entry's text. False when it was not drawn.
  bool control_rect(const std::string& name, DialogRectC& rect) const;

 private:
  void make_current();
  void take_events();
  void handle_key(std::int32_t key);  // an SDL key code
  void draw(const std::function<void()>& input = {});
  void draw_controls();
  void draw_picture();
  void read_frame();
  std::uint32_t upload(const DialogPictureC& picture);
  void remember_rect(const std::string& name);

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;  // the window's OpenGL context
  bool video_started_ = false;
  ImGuiContext* imgui_ = nullptr;
  std::uint32_t setup_texture_ = 0;
  std::uint32_t loading_texture_ = 0;
  bool loading_ = false;
  SetupFormC form_;
  SetupResultC result_ = SetupResultC::open;
  bool list_open_ = false;
  bool close_list_ = false;
  bool quit_while_loading_ = false;
  bool escape_while_loading_ = false;
  float progress_ = 0.0f;
  int shown_percent_ = -1;
  std::uint64_t last_paint_ms_ = 0;
  std::uint32_t repaint_interval_ms_ = 40;
  bool capture_ = false;
  FrameImageC last_frame_;
  std::map<std::string, DialogRectC> rects_;
  std::string title_ = kDialogTitle;
  OpenPageCallback open_page_;
};
