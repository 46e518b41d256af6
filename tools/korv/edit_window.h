// korv edit's window: the Dear ImGui interface in the player's device window, with the
// preview (the production drawn into an offscreen buffer, shown letterboxed), the
// timeline, the inspector and the menus; every change goes through EditSessionC.
// Tests drive it headless as the setup dialog's are: step with an input function that
// sets the mouse, and control_rect to find where to click.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "player/dialog/imgui_host.h"
#include "tools/korv/edit_session.h"

struct EditRectC {
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  float center_x() const { return x + width / 2.0f; }
  float center_y() const { return y + height / 2.0f; }
  bool contains(float px, float py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

// What one frame cost, in milliseconds.
struct EditFrameTimesC {
  double interface_ms = 0.0;  // the interface, without the preview: build_ms + show_ms
  double build_ms = 0.0;      // events and ImGui's frame built
  double show_ms = 0.0;       // ImGui drawn and the window shown
  double preview_ms = 0.0;    // the production drawn into the preview
};

class EditorWindowC {
 public:
  explicit EditorWindowC(EditSessionC& session);
  ~EditorWindowC();

  // Draws the interface in the session's device window; the reason when it cannot.
  std::string open();
  // One frame: the window's events, the interface and the preview. False when the
  // editor is to end (closed, and the question about unsaved changes answered).
  bool step(const std::function<void()>& input = {});
  // step until the editor ends.
  void run();

  ImGuiHostC& host() { return host_; }
  const EditFrameTimesC& frame_times() const { return times_; }
  // Off: frames show the last preview drawn without drawing it again (to time the
  // interface on its own).
  void set_preview_drawing(bool on) { draw_preview_ = on; }
  // Where a control was drawn in the last frame, by its label ("Save", "Add layer",
  // "key Transform.Position", "layer 0", "effect 0.0", "preview", "ruler", ...).
  bool control_rect(const std::string& name, EditRectC& rect) const;
  // The window pixel that shows a layout point of the production in the preview.
  bool layout_to_window(float x, float y, float& wx, float& wy) const;
  // The question about unsaved changes is showing.
  bool asking_to_close() const { return asking_close_; }
  // Keys as the window's events give them (HostEventsC::keys), before the next frame.
  void press_keys(const std::string& keys) { pending_keys_ += keys; }
  // Closing as the window's close button does.
  void request_close() { close_requested_ = true; }

 private:
  void handle_keys(const std::string& keys);
  void draw_menu();
  void draw_preview_panel(float x, float y, float width, float height);
  void draw_timeline(float x, float y, float width, float height);
  void draw_inspector(float x, float y, float width, float height);
  void draw_parameter(ParameterBaseC* parameter, const std::string& gizmo_name);
  void draw_keys(ParameterBaseC* parameter);
  void draw_curve(ParameterBaseC* parameter);
  void draw_close_question();
  void remember(const std::string& name);
  std::string default_text(ParameterBaseC* parameter, const std::string& gizmo_name);
  const std::vector<float>& waveform();

  EditSessionC& session_;
  ImGuiHostC host_;
  EditFrameTimesC times_;
  std::map<std::string, EditRectC> rects_;
  EditRectC preview_rect_;
  std::uint32_t preview_texture_ = 0;
  bool close_requested_ = false;
  bool draw_preview_ = true;
  std::string pending_keys_;
  bool asking_close_ = false;
  bool done_ = false;
  // Dragging in the preview and on the timeline.
  enum class DragC { none, move, scale, seek, segment_move, segment_from, segment_to, key };
  DragC drag_ = DragC::none;
  float drag_last_x_ = 0.0f;
  float drag_last_y_ = 0.0f;
  std::int32_t drag_start_ticks_ = 0;
  std::int32_t drag_layer_ = -1;
  EffectBaseC* drag_effect_ = nullptr;
  std::int32_t drag_key_ = -1;
  std::int32_t drag_from_ = 0;
  std::int32_t drag_to_ = 0;
  std::int32_t selected_key_ = -1;
  float timeline_scroll_ = 0.0f;
  float pixels_per_tick_ = 0.0f;
  char file_path_[512] = {};
  char label_name_[128] = {};
  std::map<std::string, std::string> defaults_;
  std::vector<float> waveform_;
  bool waveform_read_ = false;
};
