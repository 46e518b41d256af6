/*
 * Runs the editor's window: each step polls the host, rebuilds the panels with ImGui from the
 * session's present state, draws the production into its texture and shows the frame. Clicks, keys
 * and drags become calls on the session, which has the document, the selection and the undo
 * history. The window itself keeps what must outlive a frame: the drag under way, the selected
 * key, a pending close, and caches of the waveform and the default texts. The panels fill
 * preview_rect_ and rects_ as they are drawn, so the order inside a step matters. A drag calls
 * begin_drag when its control is pressed and end_drag when it is let go.
 */
#include "tools/korv/edit_window.h"

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/parameter_base.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "engine/registry/class_registry.h"
#include "gldevice/opengl_device.h"
#include "modules/fmod/mp3_decoder.h"
#include "platform/printable_text.h"
#include "scenes/importers/scene_importer.h"
#include "tools/korv/time_text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kMenuHeight = 20.0f;
constexpr float kInspectorWidth = 380.0f;
constexpr float kTimelineHeight = 250.0f;
constexpr float kTrackLabelWidth = 150.0f;
constexpr float kRulerHeight = 22.0f;
constexpr float kWaveHeight = 28.0f;
constexpr float kRowHeight = 16.0f;
constexpr float kCornerGrab = 7.0f;  // pixels around a corner of the selection that scale
constexpr int kWaveBuckets = 4096;
constexpr int kWaveRate = 8000;  // enough to see the beat in the envelope

const ImU32 kGrid = IM_COL32(60, 60, 66, 255);
const ImU32 kBar = IM_COL32(95, 95, 105, 255);
const ImU32 kLayerBar = IM_COL32(70, 90, 120, 255);
const ImU32 kSegmentGap = IM_COL32(25, 28, 36, 255);
const ImU32 kEffectBar = IM_COL32(60, 130, 170, 255);
const ImU32 kSelected = IM_COL32(240, 180, 60, 255);
const ImU32 kPlayhead = IM_COL32(230, 60, 60, 255);
const ImU32 kKey = IM_COL32(250, 220, 90, 255);
const ImU32 kLabel = IM_COL32(120, 200, 120, 255);

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The first key opens the segment; a segment without keys starts at its offset.
std::int32_t segment_start(TimeSegmentC* segment) {
  return segment->get_key_count() > 0 ? segment->get_key_time(0) : segment->get_offset();
}

// An end needs a second key. With none or one the segment is open-ended and the caller's fallback
// counts: the scene's length for a layer, the layer's length for an effect.
std::int32_t segment_end(TimeSegmentC* segment, std::int32_t fallback) {
  return segment->get_key_count() > 1 ? segment->get_key_time(segment->get_key_count() - 1) : fallback;
}

std::string printable(const char* text) { return korv::printable_text(text != nullptr ? text : ""); }

// Tells whether a file may be chosen for the parameter. A super class id of 0 and a default class
// id each mean "no restriction"; a filter that is set must match exactly. A handle without an
// importer has no class to compare, so it is refused.
bool accepts(FileParamC* parameter, FileHandleC* handle) {
  ImportableBaseC* importer = handle != nullptr ? handle->get_importable() : nullptr;
  if (importer == nullptr) {
    return false;
  }
  const std::uint32_t super_filter = parameter->get_super_class_filter().get_id();
  const ClassIdentifierC class_filter = parameter->get_class_filter();
  if (super_filter != 0 && importer->get_super_class_id().get_id() != super_filter) {
    return false;
  }
  return class_filter == ClassIdentifierC() || importer->get_class_id() == class_filter;
}

std::string file_label(FileHandleC* handle) {
  if (handle == nullptr) {
    return "(none)";
  }
  ImportableBaseC* importer = handle->get_importable();
  if (importer == nullptr) {
    return printable(handle->get_name());
  }
  return printable(importer->get_filename()) + " (" + printable(importer->get_class_name()) + ")";
}

}  // namespace

EditorWindowC::EditorWindowC(EditSessionC& session) : session_(session) {}

EditorWindowC::~EditorWindowC() = default;

// Returns an error text, empty on success. For a device that is not OpenGL the second test is
// skipped and error stays empty, so the general message is given; when attach fails, its own
// reason goes out if it wrote one.
std::string EditorWindowC::open() {
  GraphicsDeviceC* device = session_.player().get_graphics_device();
  auto* gl = dynamic_cast<OpenGLDeviceC*>(device);
  std::string error;
  if (gl == nullptr || !host_.attach(gl->get_hwnd(), gl->get_glrc(), error)) {
    return error.empty() ? "the device has no window to draw in" : error;
  }
  return {};
}

// Must come straight after the control it names, because ImGui's item rectangle is that of the
// last item submitted. A name used twice in a frame keeps the later rectangle.
void EditorWindowC::remember(const std::string& name) {
  const ImVec2 min = ImGui::GetItemRectMin();
  const ImVec2 max = ImGui::GetItemRectMax();
  rects_[name] = EditRectC{min.x, min.y, max.x - min.x, max.y - min.y};
}

// Finds only controls drawn in the latest step, since each step empties the table first. When the
// name is missing, rect is left as it was.
bool EditorWindowC::control_rect(const std::string& name, EditRectC& rect) const {
  const auto found = rects_.find(name);
  if (found == rects_.end()) {
    return false;
  }
  rect = found->second;
  return true;
}

// The layout's y axis points up and the window's down, hence the 1 - y / height. With a 1920x1080
// layout shown 960 wide and 540 high at (10, 30), the layout point (480, 270) lands at x = 10 +
// 0.25 * 960 = 250 and y = 30 + 0.75 * 540 = 435. Without a shown width or a layout size it
// returns false and leaves wx and wy alone.
bool EditorWindowC::layout_to_window(float x, float y, float& wx, float& wy) const {
  SceneC& scene = session_.scene();
  if (preview_rect_.width <= 0 || scene.get_layout_width() <= 0 || scene.get_layout_height() <= 0) {
    return false;
  }
  wx = preview_rect_.x + x / static_cast<float>(scene.get_layout_width()) * preview_rect_.width;
  wy = preview_rect_.y + (1.0f - y / static_cast<float>(scene.get_layout_height())) * preview_rect_.height;
  return true;
}

bool EditorWindowC::step(const std::function<void()>& input) {
  // Once the window is done, further steps do nothing and go on returning false.
  if (done_) {
    return false;
  }
  const HostEventsC events = host_.poll();
  if (events.close) {
    close_requested_ = true;
  }
  // Appended, not assigned: run may already have gathered keys while it was waiting, and those
  // must be handled too.
  pending_keys_ += events.keys;
  session_.poll_outside_change();
  const Clock::time_point started = Clock::now();
  host_.begin_frame(input);
  rects_.clear();
  // The buffer is emptied as it is handed over, so each key acts once. Keys go before the panels,
  // which then show what the keys changed.
  handle_keys(std::exchange(pending_keys_, std::string()));
  const ImGuiIO& io = ImGui::GetIO();
  const float width = io.DisplaySize.x;
  const float height = io.DisplaySize.y;
  draw_menu();
  // The timeline has a fixed height at the bottom and the inspector a fixed width at the right;
  // the preview gets the rest. A 1280x720 window leaves 720 - 20 - 250 = 450 pixels of height and
  // 1280 - 380 = 900 of width. The lower limit of 50 keeps sizes positive in a tiny window.
  const float body = std::max(height - kMenuHeight - kTimelineHeight, 50.0f);
  draw_preview_panel(0.0f, kMenuHeight, std::max(width - kInspectorWidth, 50.0f), body);
  draw_timeline(0.0f, kMenuHeight + body, std::max(width - kInspectorWidth, 50.0f), kTimelineHeight);
  draw_inspector(std::max(width - kInspectorWidth, 50.0f), kMenuHeight, kInspectorWidth, height - kMenuHeight);
  // Comes after the keys and the menu, so a close asked for by either, or by the host's events, is
  // taken up in the same step.
  draw_close_question();
  std::string title = "korv edit: " + std::filesystem::path(session_.path()).filename().string();
  if (session_.has_unsaved_changes()) {
    title += " *";
  }
  host_.set_title(title);
  const double interface_ms = ms_since(started);
  // The production is drawn into its buffer before ImGui shows the buffer's texture.
  const Clock::time_point preview_started = Clock::now();
  // Uses the size the preview panel has just worked out. With draw_preview_ off the last texture
  // stays on show, but a first one is still made.
  if (draw_preview_ || preview_texture_ == 0) {
    preview_texture_ = session_.draw_preview(static_cast<std::int32_t>(preview_rect_.width),
                                             static_cast<std::int32_t>(preview_rect_.height));
  }
  times_.preview_ms = ms_since(preview_started);
  const Clock::time_point render_started = Clock::now();
  host_.end_frame();
  times_.build_ms = interface_ms;
  times_.show_ms = ms_since(render_started);
  // The cost of the interface alone: building the panels plus showing the frame. Drawing the
  // production is timed apart in preview_ms.
  times_.interface_ms = times_.build_ms + times_.show_ms;
  // The close question may have set done_ during this very step, so the caller hears of it at
  // once.
  return !done_;
}

void EditorWindowC::run() {
  // ImGui settles a change in a frame or two (hover, a popup's size): after an event a
  // few frames are drawn, then nothing until the next one while paused.
  constexpr int kFramesAfterEvent = 8;
  int frames_wanted = kFramesAfterEvent;
  for (;;) {
    // States that need frames without any new event: playback moves the playhead, a drag follows
    // the mouse, gathered keys wait to be handled, and a close request or its question has to be
    // drawn and answered.
    const bool busy = session_.playing() || drag_ != DragC::none || !pending_keys_.empty() ||
                      close_requested_ || asking_close_;
    if (!busy && frames_wanted <= 0) {
      // The wait has a time limit so that changes made outside the editor are looked for even when
      // no event comes. Keys that arrive without a redraw are not lost: they sit in pending_keys_,
      // which makes the next round busy.
      const HostEventsC events = host_.poll(static_cast<int>(ProjectWatchC::kPollInterval.count()));
      close_requested_ = close_requested_ || events.close;
      pending_keys_ += events.keys;
      if (!events.redraw && !events.close && !session_.poll_outside_change()) {
        continue;
      }
      frames_wanted = kFramesAfterEvent;
    }
    if (!step()) {
      return;
    }
    // Busy frames count down too, so after long playback this is far below zero. That is why the
    // test above is <= 0 and not == 0.
    --frames_wanted;
  }
}

// Each letter is one command and its case matters: z undoes, Z does again. A letter not listed
// here is passed to the session as a playback key.
void EditorWindowC::handle_keys(const std::string& keys) {
  for (const char key : keys) {
    switch (key) {
      case 'z': session_.undo(); break;
      case 'Z': session_.redo(); break;
      case 's': session_.save(); break;
      case 'q': close_requested_ = true; break;
      case 'x':
        // A selected key goes before the selected effect, so x removes the smaller thing first.
        // The index is then reset, because the keys after the deleted one move down and it would
        // name another key.
        if (session_.selected_parameter() != nullptr && selected_key_ >= 0) {
          session_.delete_key(session_.selected_parameter(), selected_key_);
          selected_key_ = -1;
        } else if (session_.selected_effect() != nullptr) {
          session_.remove_effect(session_.selected_effect());
        }
        break;
      default: session_.play_key(key); break;
    }
  }
}

void EditorWindowC::draw_menu() {
  // ImGui wants EndMainMenuBar only when the bar was really begun, so this returns without it.
  if (!ImGui::BeginMainMenuBar()) {
    return;
  }
  if (ImGui::BeginMenu("File")) {
    if (ImGui::MenuItem("Save", "Ctrl+S")) {
      session_.save();
    }
    if (ImGui::MenuItem("Quit", "Ctrl+Q")) {
      close_requested_ = true;
    }
    ImGui::EndMenu();
  }
  remember("menu File");
  if (ImGui::BeginMenu("Edit")) {
    // The names come from the history, so the menu says what would be taken back. With nothing to
    // undo the name is empty and the item is greyed out through can_undo.
    const std::string undo = "Undo " + session_.undo_history().undo_name();
    const std::string redo = "Redo " + session_.undo_history().redo_name();
    if (ImGui::MenuItem(undo.c_str(), "Ctrl+Z", false, session_.undo_history().can_undo())) {
      session_.undo();
    }
    if (ImGui::MenuItem(redo.c_str(), "Ctrl+Shift+Z", false, session_.undo_history().can_redo())) {
      session_.redo();
    }
    ImGui::EndMenu();
  }
  remember("menu Edit");
  ImGui::Separator();
  if (ImGui::Button(session_.playing() ? "Pause" : "Play")) {
    session_.toggle_play();
  }
  // Remembered as "Play" whichever of the two labels is shown, so the name stays valid during
  // playback.
  remember("Play");
  if (ImGui::Button("Save")) {
    session_.save();
  }
  remember("Save");
  if (ImGui::Button("Undo")) {
    session_.undo();
  }
  remember("Undo");
  if (ImGui::Button("Redo")) {
    session_.redo();
  }
  remember("Redo");
  // The checkbox works on a copy; the session hears of it only when the user flips it.
  bool keying = session_.keying();
  if (ImGui::Checkbox("Keying", &keying)) {
    session_.set_keying(keying);
  }
  remember("Keying");
  ImGui::Text("%s", time_text(session_.playhead(), session_.timing()).c_str());
  ImGui::TextDisabled("%s", korv::printable_text(session_.status()).c_str());
  ImGui::EndMainMenuBar();
}

// Lays out the picture, then puts one invisible button over it that takes the mouse. The IsItem...
// questions further down all refer to that button, so no other ImGui item may be submitted between
// it and them; drawing into the draw list is no item and does not disturb this.
void EditorWindowC::draw_preview_panel(float x, float y, float width, float height) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("Preview", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoScrollWithMouse);
  SceneC& scene = session_.scene();
  // Sizes of at least 1 keep the divisions below defined for a scene without a layout size.
  const float layout_w = static_cast<float>(std::max(scene.get_layout_width(), 1));
  const float layout_h = static_cast<float>(std::max(scene.get_layout_height(), 1));
  const float room_w = std::max(width - 16.0f, 16.0f);
  const float room_h = std::max(height - 16.0f, 16.0f);
  // Letterboxed: the whole layout, as large as fits, centred.
  const float scale = std::min(room_w / layout_w, room_h / layout_h);
  // In a 900x450 panel the room is 884x434. A 1920x1080 layout could be scaled by 0.460 in width
  // but only 0.402 in height; the smaller factor wins and the picture is 771 pixels wide. Rounding
  // down keeps it on whole pixels.
  const float shown_w = std::floor(layout_w * scale);
  const float shown_h = std::floor(layout_h * scale);
  preview_rect_ = EditRectC{std::floor(x + (width - shown_w) / 2.0f), std::floor(y + (height - shown_h) / 2.0f),
                            shown_w, shown_h};
  ImGui::SetCursorScreenPos(ImVec2(preview_rect_.x, preview_rect_.y));
  if (preview_texture_ != 0) {
    // The buffer's rows go bottom-up.
    ImGui::Image(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(preview_texture_)),
                 ImVec2(shown_w, shown_h), ImVec2(0, 1), ImVec2(1, 0));
  } else {
    ImGui::Dummy(ImVec2(shown_w, shown_h));
  }
  // The image or dummy moved the cursor on, so it is set back for the button to cover the same
  // rectangle.
  ImGui::SetCursorScreenPos(ImVec2(preview_rect_.x, preview_rect_.y));
  ImGui::InvisibleButton("preview", ImVec2(shown_w, shown_h));
  remember("preview");
  const ImGuiIO& io = ImGui::GetIO();
  // The inverse of layout_to_window: with the picture 960x540 at (10, 30) and a 1920x1080 layout,
  // the window point (250, 435) gives (480, 270) again.
  auto to_layout = [&](float wx, float wy) {
    return Vector2C((wx - preview_rect_.x) / shown_w * layout_w,
                    (1.0f - (wy - preview_rect_.y) / shown_h) * layout_h);
  };
  // Taken before the drag below is applied, so during a drag the outline shows the box as it was
  // when the frame began.
  const std::optional<Box2C> box = session_.selected_bbox();
  ImDrawList* draw = ImGui::GetWindowDrawList();
  if (ImGui::IsItemActivated()) {
    const Vector2C at = to_layout(io.MousePos.x, io.MousePos.y);
    bool on_corner = false;
    if (box) {
      // The box stores two opposite corners; the other two are mixed from them. The distance is
      // measured in window pixels, so a corner is equally easy to grab at any preview scale.
      for (const Vector2C& corner : {box->min, box->max, Vector2C(box->min.x, box->max.y), Vector2C(box->max.x, box->min.y)}) {
        float cx = 0, cy = 0;
        layout_to_window(corner.x, corner.y, cx, cy);
        on_corner = on_corner || (std::fabs(cx - io.MousePos.x) <= kCornerGrab && std::fabs(cy - io.MousePos.y) <= kCornerGrab);
      }
    }
    // A corner is tried before the picture beneath it, so a selected effect can be scaled even
    // where a click would have picked another one. A press that hits nothing leaves drag_ at none,
    // and no drag is begun.
    if (on_corner && session_.selected_effect() != nullptr) {
      drag_ = DragC::scale;
      session_.begin_drag("Scale in the preview");
    } else if (session_.select_at(at) != nullptr) {
      drag_ = DragC::move;
      session_.begin_drag("Move in the preview");
    }
    drag_last_x_ = io.MousePos.x;
    drag_last_y_ = io.MousePos.y;
  }
  if (ImGui::IsItemActive() && (drag_ == DragC::move || drag_ == DragC::scale)) {
    const float dx = io.MousePos.x - drag_last_x_;
    const float dy = io.MousePos.y - drag_last_y_;
    if (dx != 0.0f || dy != 0.0f) {
      if (drag_ == DragC::move) {
        // Only the way since the last frame is sent, with y turned round because the layout's axis
        // points up. At half size, 10 pixels right and 5 down become a move of (20, -10).
        session_.move_selected(Vector2C(dx / shown_w * layout_w, -dy / shown_h * layout_h));
      } else if (box) {
        // Scaling is about the centre of the box: the factor is the pointer's distance from it now
        // over its distance a frame ago, for each axis. From 100 units away to 110 gives 1.1.
        // Within half a unit of the centre the factor is 1, as the quotient would jump wildly
        // there, and absolute values keep it from turning negative when the pointer crosses over.
        const Vector2C centre((box->min.x + box->max.x) / 2, (box->min.y + box->max.y) / 2);
        const Vector2C last = to_layout(drag_last_x_, drag_last_y_);
        const Vector2C now = to_layout(io.MousePos.x, io.MousePos.y);
        auto factor = [](float before, float after) {
          return std::fabs(before) > 0.5f ? std::fabs(after) / std::fabs(before) : 1.0f;
        };
        session_.scale_selected(Vector2C(factor(last.x - centre.x, now.x - centre.x),
                                         factor(last.y - centre.y, now.y - centre.y)));
      }
      drag_last_x_ = io.MousePos.x;
      drag_last_y_ = io.MousePos.y;
    }
  }
  // The test of drag_ pairs the calls: end_drag follows only where the press above began a drag.
  if (ImGui::IsItemDeactivated() && (drag_ == DragC::move || drag_ == DragC::scale)) {
    session_.end_drag();
    drag_ = DragC::none;
  }
  if (box) {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    layout_to_window(box->min.x, box->min.y, x0, y0);
    layout_to_window(box->max.x, box->max.y, x1, y1);
    // The box's highest y is its top edge in the window, so y1 is the smaller window coordinate
    // and comes first. The remembered rectangle takes y0 - y1 as its height for the same reason.
    draw->AddRect(ImVec2(x0, y1), ImVec2(x1, y0), kSelected, 0.0f, 0, 1.5f);
    for (const ImVec2 corner : {ImVec2(x0, y0), ImVec2(x1, y0), ImVec2(x0, y1), ImVec2(x1, y1)}) {
      draw->AddRectFilled(ImVec2(corner.x - 3, corner.y - 3), ImVec2(corner.x + 3, corner.y + 3), kSelected);
    }
    rects_["selection"] = EditRectC{x0, y1, x1 - x0, y0 - y1};
  }
  ImGui::End();
}

const std::vector<float>& EditorWindowC::waveform() {
  if (waveform_read_) {
    return waveform_;
  }
  // Set before anything can fail, so missing or unreadable music is tried once and not in every
  // frame. An empty result means there is no wave to draw.
  waveform_read_ = true;
  const std::string& name = session_.document().get_music_file_name();
  if (name.empty()) {
    return waveform_;
  }
  // Only the last part of the stored music name is used, and the music is looked for in the
  // project's own folder.
  const std::filesystem::path music =
      std::filesystem::path(session_.path()).parent_path() / std::filesystem::path(name).filename();
  Mp3DecoderC decoder(kWaveRate);
  if (decoder.open_file(music.string().c_str()) != 0 || decoder.length() <= 0) {
    return waveform_;
  }
  // Peaks per stretch of the scene's length, so the wave lines up with the ticks.
  const double seconds = session_.timing().length / std::max(session_.timing().ticks_per_second, 1.0);
  // A scene of 200 seconds has 1,600,000 frames at 8000 per second, so each of the 4096 buckets
  // covers about 390.6. The lower limit of 1 keeps the divisor sensible for very short scenes.
  const double frames_per_bucket = std::max(seconds * kWaveRate / kWaveBuckets, 1.0);
  waveform_.assign(kWaveBuckets, 0.0f);
  // Samples of the channels are interleaved, and read counts frames rather than samples: frame i
  // is found at i * 2 and i * 2 + 1.
  std::vector<std::int16_t> samples(4096 * Mp3DecoderC::CHANNELS);
  std::int64_t frame = 0;
  for (std::size_t got = 0; (got = decoder.read(samples.data(), 4096)) > 0;) {
    for (std::size_t i = 0; i < got; ++i, ++frame) {
      const auto bucket = static_cast<std::size_t>(frame / frames_per_bucket);
      // Music that lasts longer than the scene is read no further than the scene's end; shorter
      // music leaves the remaining buckets at 0.
      if (bucket >= waveform_.size()) {
        return waveform_;
      }
      // The louder channel counts. A 16-bit sample reaches at most 32768 in size, so the level
      // lies between 0 and 1, and each bucket keeps its highest.
      const float level = std::max(std::abs(samples[i * 2]), std::abs(samples[i * 2 + 1])) / 32768.0f;
      waveform_[bucket] = std::max(waveform_[bucket], level);
    }
  }
  return waveform_;
}

// Times are nested here: a layer's are in scene ticks, an effect's start from its layer, and a
// parameter's keys from its effect. Each row adds the starts above it before it turns ticks into
// pixels.
void EditorWindowC::draw_timeline(float x, float y, float width, float height) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("Timeline", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  SceneC& scene = session_.scene();
  const PlayTimingC& timing = session_.timing();
  const float left = x + kTrackLabelWidth;
  const float track_w = std::max(width - kTrackLabelWidth - 12.0f, 10.0f);
  const float length = static_cast<float>(std::max(timing.length, 1));
  // The whole scene fits the track. At a width of 900 the track is 900 - 150 - 12 = 738 pixels, so
  // a scene of 7380 ticks gets 0.1 pixel per tick and one pixel stands for ten ticks.
  pixels_per_tick_ = track_w / length;
  auto tick_x = [&](std::int32_t ticks) { return left + static_cast<float>(ticks) * pixels_per_tick_; };
  // Undoes tick_x, to the nearest tick. The result may lie before 0 or past the end when the mouse
  // leaves the track, so a caller that needs a valid time limits it.
  auto x_tick = [&](float px) { return static_cast<std::int32_t>(std::lround((px - left) / pixels_per_tick_)); };
  // Goes to the nearest whole beat, not the one before. With 480 ticks to a beat, 700 becomes 480
  // and 730 becomes 960.
  auto snap = [&](std::int32_t ticks) {
    const std::int32_t beat = std::max(timing.ticks_per_beat, 1);
    return static_cast<std::int32_t>(std::lround(static_cast<double>(ticks) / beat)) * beat;
  };
  ImDrawList* draw = ImGui::GetWindowDrawList();
  const ImGuiIO& io = ImGui::GetIO();
  const float top = y + 4.0f;

  // Which scene the timeline shows and edits: the production's or a nested one, chosen
  // in the corner left of the ruler.
  ImGui::SetCursorScreenPos(ImVec2(x + 4.0f, top));
  FileHandleC* edited = session_.edited_scene();
  const std::string shown_name = edited != nullptr ? printable(scene.get_name()) : std::string("Production");
  if (ImGui::Button((shown_name + "##scene").c_str(), ImVec2(kTrackLabelWidth - 12.0f, 0.0f))) {
    ImGui::OpenPopup("scenes");
  }
  remember("Scene");
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("The scene shown and edited: the production or one of its nested scenes");
  }
  if (ImGui::BeginPopup("scenes")) {
    if (ImGui::Selectable("Production", edited == nullptr)) {
      session_.edit_scene(nullptr);
    }
    remember("scene Production");
    const std::vector<FileHandleC*> nested = session_.nested_scenes();
    for (std::size_t i = 0; i < nested.size(); ++i) {
      auto* importer = dynamic_cast<SceneImporterC*>(nested[i]->get_importable());
      const std::string name = printable(importer != nullptr ? importer->get_scene()->get_name() : "");
      // ImGui shows only what stands before ## but builds the item's identity from the whole
      // label. The index therefore keeps two scenes with the same name apart.
      if (ImGui::Selectable((name + "##nested" + std::to_string(i)).c_str(), nested[i] == edited)) {
        session_.edit_scene(nested[i]);
      }
      remember("scene " + name);
    }
    ImGui::EndPopup();
  }

  // The ruler: bars and beats from the tempo, the labels; click or drag to seek.
  ImGui::SetCursorScreenPos(ImVec2(left, top));
  // One button spans the ruler and the waveform, so both can be used to seek.
  ImGui::InvisibleButton("ruler", ImVec2(track_w, kRulerHeight + kWaveHeight));
  remember("ruler");
  if (ImGui::IsItemActive()) {
    // The last valid playhead is length - 1. The inner max keeps the upper limit from falling
    // below the lower one in a scene of no length.
    session_.seek(std::clamp(x_tick(io.MousePos.x), 0, std::max(timing.length - 1, 0)));
  }
  const std::int32_t beat = std::max(timing.ticks_per_beat, 1);
  const float beat_px = static_cast<float>(beat) * pixels_per_tick_;
  // Thins the lines so that they stand at least 4 pixels apart. Beats of 1.5 pixels give
  // ceil(2.67) = 3, a line every 4.5 pixels. n counts beats, not lines, so the bar numbers stay
  // true whatever the step.
  const int beat_step = beat_px >= 4.0f ? 1 : static_cast<int>(std::ceil(4.0f / beat_px));
  for (std::int32_t b = 0, n = 0; b < timing.length; b += beat * beat_step, n += beat_step) {
    const bool bar = n % timing.beats_per_bar == 0;
    const float px = tick_x(b);
    draw->AddLine(ImVec2(px, top + (bar ? 0.0f : kRulerHeight * 0.5f)), ImVec2(px, y + height - 4.0f),
                  bar ? kBar : kGrid);
    // Bars narrower than 24 pixels get no number. Counting starts at 1: with four beats to a bar,
    // beat 8 opens bar 8 / 4 + 1 = 3.
    if (bar && beat_px * timing.beats_per_bar >= 24.0f) {
      draw->AddText(ImVec2(px + 2, top), IM_COL32(180, 180, 190, 255),
                    std::to_string(n / timing.beats_per_bar + 1).c_str());
    }
  }
  for (const SceneLabelC& label : scene.get_labels()) {
    const float px = tick_x(label.time);
    draw->AddTriangleFilled(ImVec2(px, top + kRulerHeight - 8), ImVec2(px + 6, top + kRulerHeight - 8),
                            ImVec2(px, top + kRulerHeight), kLabel);
    draw->AddText(ImVec2(px + 7, top + kRulerHeight - 12), kLabel, korv::printable_text(label.name).c_str());
  }
  // The music's waveform under the ruler.
  const std::vector<float>& wave = waveform();
  const float wave_mid = top + kRulerHeight + kWaveHeight / 2.0f;
  if (!wave.empty()) {
    for (float px = 0; px < track_w; px += 1.0f) {
      // Each pixel column shows the one bucket that falls on it. On a track of 738 pixels, column
      // 369 is halfway along and takes bucket 2048 of 4096.
      const auto bucket = static_cast<std::size_t>(px / track_w * static_cast<float>(wave.size()));
      const float level = wave[std::min(bucket, wave.size() - 1)] * kWaveHeight * 0.5f;
      draw->AddLine(ImVec2(left + px, wave_mid - level), ImVec2(left + px, wave_mid + level),
                    IM_COL32(90, 140, 110, 255));
    }
  }
  draw->AddText(ImVec2(x + 6, wave_mid - 7), IM_COL32(150, 150, 160, 255), "music");

  // The layers and their effects, a row each, in a scrolling child.
  const float rows_top = top + kRulerHeight + kWaveHeight + 2.0f;
  ImGui::SetCursorScreenPos(ImVec2(x, rows_top));
  ImGui::BeginChild("rows", ImVec2(width, y + height - rows_top - 4.0f), false);
  // The child is a window of its own with its own draw list. The rows must be drawn into that one
  // to be clipped to the scrolling area.
  draw = ImGui::GetWindowDrawList();
  ParameterBaseC* parameter = session_.selected_parameter();
  for (u32 l = 0; l < scene.get_layer_count(); ++l) {
    LayerC* layer = scene.get_layer(l);
    const std::int32_t layer_from = segment_start(layer->get_time_segment());
    const std::int32_t layer_to = segment_end(layer->get_time_segment(), timing.length);
    const std::string layer_id = "layer " + std::to_string(l);
    ImVec2 row = ImGui::GetCursorScreenPos();
    const bool layer_selected = session_.selected_layer_index() == static_cast<std::int32_t>(l);
    ImGui::SetCursorScreenPos(ImVec2(x + 4, row.y));
    if (ImGui::Selectable((printable(layer->get_name()) + "##" + layer_id).c_str(), layer_selected,
                          0, ImVec2(kTrackLabelWidth - 8, kRowHeight - 2))) {
      session_.select_layer(static_cast<std::int32_t>(l));
    }
    remember(layer_id + " name");
    // A segment bar: the middle moves it, its ends trim it; snapped to beats.
    auto segment_bar = [&](const std::string& id, float row_y, std::int32_t from, std::int32_t to,
                           std::int32_t base, ImU32 colour, bool selected, EffectBaseC* effect) {
      // from and to count from base, which is 0 for a layer and the layer's start for an effect. A
      // bar is at least 3 pixels wide, so a very short segment can still be seen and grabbed.
      const float x0 = tick_x(base + from);
      const float x1 = std::max(tick_x(base + to), x0 + 3.0f);
      ImGui::SetCursorScreenPos(ImVec2(x0, row_y));
      ImGui::InvisibleButton(id.c_str(), ImVec2(x1 - x0, kRowHeight - 2));
      remember(id);
      draw->AddRectFilled(ImVec2(x0, row_y), ImVec2(x1, row_y + kRowHeight - 2), colour, 2.0f);
      // A segment active in several stretches: the gaps between them shown dark.
      TimeSegmentC* segment = effect != nullptr ? effect->get_time_segment() : layer->get_time_segment();
      // Keys switch the segment on and off in turn, so a gap runs from an odd key to the next even
      // one. With keys at 0, 480, 960 and 1440 the only gap is 480 to 960; with two keys there is
      // none.
      for (std::int32_t m = 1; segment != nullptr && m + 1 < segment->get_key_count(); m += 2) {
        draw->AddRectFilled(ImVec2(tick_x(base + segment->get_key_time(m)), row_y + 3.0f),
                            ImVec2(tick_x(base + segment->get_key_time(m + 1)), row_y + kRowHeight - 5.0f),
                            kSegmentGap);
      }
      if (selected) {
        draw->AddRect(ImVec2(x0, row_y), ImVec2(x1, row_y + kRowHeight - 2), kSelected, 2.0f, 0, 2.0f);
      }
      if (ImGui::IsItemActivated()) {
        // The trimming zones are 6 pixels wide, or a third of a narrow bar, so a bar 9 pixels wide
        // still has 3 pixels in the middle to move it by.
        const float edge = std::min(6.0f, (x1 - x0) / 3.0f);
        drag_ = io.MousePos.x < x0 + edge ? DragC::segment_from
                : io.MousePos.x > x1 - edge ? DragC::segment_to : DragC::segment_move;
        drag_start_ticks_ = x_tick(io.MousePos.x);
        drag_layer_ = static_cast<std::int32_t>(l);
        drag_effect_ = effect;
        // The ends as they were at the press are kept for the whole drag. Each frame works from
        // them and the total mouse way, so rounding to beats does not add up from frame to frame.
        drag_from_ = from;
        drag_to_ = to;
        if (effect != nullptr) {
          session_.select_effect(effect);
        } else {
          session_.select_layer(static_cast<std::int32_t>(l));
        }
        session_.begin_drag("Move segment");
      }
      if (ImGui::IsItemActive() && drag_ != DragC::none && drag_ != DragC::key) {
        const std::int32_t delta = snap(x_tick(io.MousePos.x) - drag_start_ticks_);
        std::int32_t new_from = drag_from_;
        std::int32_t new_to = drag_to_;
        if (drag_ == DragC::segment_move) {
          // A move shifts by whole beats and keeps the segment's place within the beat. With 480
          // ticks to a beat, a start at 100 dragged by 700 goes to 580.
          new_from += delta;
          new_to += delta;
        } else if (drag_ == DragC::segment_from) {
          // A trim puts the edge itself on a beat: a start at 100 dragged by 700 comes to 580 and
          // snaps to 480. The limit against the other end keeps the segment at least one tick
          // long.
          new_from = std::min(snap(drag_from_ + delta), new_to - 1);
        } else if (drag_ == DragC::segment_to) {
          new_to = std::max(snap(drag_to_ + delta), new_from + 1);
        }
        // A move keeps every stretch of the segment; a trim makes it the one given.
        if (drag_ == DragC::segment_move && new_from != from) {
          // The session is told the way from where the bar is now, not from where the drag began.
          // Once the bar has caught up the difference is 0, and nothing is sent until the mouse
          // reaches the next beat.
          effect != nullptr ? session_.move_effect(effect, new_from - from)
                            : session_.move_layer(static_cast<std::int32_t>(l), new_from - from);
        } else if (drag_ != DragC::segment_move && (new_from != from || new_to != to)) {
          effect != nullptr ? session_.trim_effect(effect, new_from, new_to)
                            : session_.trim_layer(static_cast<std::int32_t>(l), new_from, new_to);
        }
      }
      if (ImGui::IsItemDeactivated() && drag_ != DragC::none && drag_ != DragC::key) {
        session_.end_drag();
        drag_ = DragC::none;
      }
    };
    // The layer's bar is outlined only when no effect is selected; otherwise the outline belongs
    // to the effect's bar.
    segment_bar(layer_id, row.y, layer_from, layer_to, 0, kLayerBar, layer_selected && session_.selected_effect() == nullptr,
                nullptr);
    ImGui::SetCursorScreenPos(ImVec2(x, row.y + kRowHeight));
    for (u32 e = 0; e < layer->get_effect_count(); ++e) {
      EffectBaseC* effect = layer->get_effect(e);
      const std::string effect_id = "effect " + std::to_string(l) + "." + std::to_string(e);
      row = ImGui::GetCursorScreenPos();
      draw->AddText(ImVec2(x + 16, row.y), IM_COL32(170, 170, 180, 255),
                    (printable(effect->get_name()) + " : " + printable(effect->get_class_name())).substr(0, 22).c_str());
      const std::int32_t from = segment_start(effect->get_time_segment());
      const std::int32_t to = segment_end(effect->get_time_segment(), layer_to - layer_from);
      segment_bar(effect_id, row.y, from, to, layer_from, kEffectBar, session_.selected_effect() == effect, effect);
      ImGui::SetCursorScreenPos(ImVec2(x, row.y + kRowHeight));
      // The selected parameter's keys on a row of their own under its effect.
      ControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
      if (effect == session_.selected_effect() && controller != nullptr && parameter->is_animated()) {
        row = ImGui::GetCursorScreenPos();
        draw->AddText(ImVec2(x + 24, row.y), kKey, printable(parameter->get_name()).substr(0, 20).c_str());
        // Key times count from the effect's start, so both the layer's and the effect's are added
        // here and taken off again when a key is dragged.
        const std::int32_t base = layer_from + from;
        for (std::int32_t k = 0; k < controller->get_key_count(); ++k) {
          const float kx = tick_x(base + controller->get_key(k)->get_time());
          const std::string key_id = "key " + std::to_string(k);
          ImGui::SetCursorScreenPos(ImVec2(kx - 5, row.y));
          ImGui::InvisibleButton(key_id.c_str(), ImVec2(10, kRowHeight - 2));
          remember(key_id);
          const float cy = row.y + (kRowHeight - 2) / 2;
          draw->AddQuadFilled(ImVec2(kx, cy - 5), ImVec2(kx + 5, cy), ImVec2(kx, cy + 5), ImVec2(kx - 5, cy),
                              k == selected_key_ ? kSelected : kKey);
          if (ImGui::IsItemActivated()) {
            selected_key_ = k;
            drag_ = DragC::key;
            drag_key_ = k;
            session_.begin_drag("Move key");
          }
          if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) {
            session_.delete_key(parameter, k);
            selected_key_ = -1;
            // The keys have been renumbered by the deletion, so the loop ends here and the row is
            // drawn afresh in the next frame.
            break;
          }
          if (ImGui::IsItemActive() && drag_ == DragC::key && drag_key_ == k) {
            const std::int32_t target = snap(x_tick(io.MousePos.x) - base);
            if (session_.move_key(parameter, k, target, true)) {
              // Keys stay sorted: follow the dragged key to its new place.
              for (std::int32_t j = 0; j < controller->get_key_count(); ++j) {
                if (controller->get_key(j)->get_time() == target) {
                  drag_key_ = selected_key_ = j;
                }
              }
            }
          }
          if (ImGui::IsItemDeactivated() && drag_ == DragC::key) {
            session_.end_drag();
            drag_ = DragC::none;
          }
        }
        ImGui::SetCursorScreenPos(ImVec2(x, row.y + kRowHeight));
      }
    }
  }
  // An item after the last cursor move makes ImGui count the last row as content when it works out
  // how far the child scrolls.
  ImGui::Dummy(ImVec2(1, 4));
  ImGui::EndChild();
  // The playhead over everything.
  const float head = tick_x(session_.playhead());
  ImGui::GetWindowDrawList()->AddLine(ImVec2(head, top), ImVec2(head, y + height - 4.0f), kPlayhead, 2.0f);
  ImGui::End();
}

// Builds the tooltip for a parameter from a fresh effect of the same class, whose parameters still
// have their defaults; the edited effect is not touched. Needs a selected effect. The key holds
// class, gizmo and parameter name, so the effect is created once for each such parameter and not
// in every frame of hovering.
std::string EditorWindowC::default_text(ParameterBaseC* parameter, const std::string& gizmo_name) {
  EffectBaseC* effect = session_.selected_effect();
  const std::string key = printable(effect->get_class_name()) + "/" + gizmo_name + "/" + printable(parameter->get_name());
  if (auto found = defaults_.find(key); found != defaults_.end()) {
    return found->second;
  }
  std::string text;
  ModulePtr<EffectBaseC> fresh(static_cast<EffectBaseC*>(
      session_.player().get_class_registry().create_instance(effect->get_class_id())));
  for (std::int32_t g = 0; fresh != nullptr && g < fresh->get_gizmo_count(); ++g) {
    GizmoBaseC* gizmo = fresh->get_gizmo(g);
    for (std::int32_t p = 0; gizmo != nullptr && gizmo_name == gizmo->get_name() && p < gizmo->get_parameter_count(); ++p) {
      ParameterBaseC* standard = gizmo->get_parameter(p);
      if (standard == nullptr || std::strcmp(standard->get_name(), parameter->get_name()) != 0) {
        continue;
      }
      const EditValueC value = read_value(standard, 0);
      char buffer[160];
      auto* integer = dynamic_cast<IntParamC*>(standard);
      std::string label;
      // A labelled integer is described by the label whose value equals the default; without a
      // match the plain number is used.
      for (std::int32_t i = 0; integer != nullptr && i < integer->get_label_count(); ++i) {
        if (integer->get_label_value(i) == static_cast<std::int32_t>(value.numbers[0])) {
          label = printable(integer->get_label_name(i));
        }
      }
      if (!label.empty()) {
        text = "default \"" + label + "\"";
      } else if (value.channels > 0) {
        // %g leaves out needless zeros, so a default of 0 and 0.5 in two channels reads "default
        // 0, 0.5".
        std::snprintf(buffer, sizeof buffer, "default %g", value.numbers[0]);
        text = buffer;
        for (int c = 1; c < value.channels; ++c) {
          std::snprintf(buffer, sizeof buffer, ", %g", value.numbers[c]);
          text += buffer;
        }
      } else if (standard->get_type() == PARAM_TYPE_TEXT) {
        text = "default \"" + korv::printable_text(value.text) + "\"";
      } else {
        text = "default: no file";
      }
      float low[4] = {};
      float high[4] = {};
      // Limits that are equal, or the wrong way round, count as no range. The first channel's
      // limits stand for all of them.
      if (value.channels > 0 && standard->get_min_max(low, high) && low[0] < high[0]) {
        std::snprintf(buffer, sizeof buffer, "; range %g to %g", low[0], high[0]);
        text += buffer;
      }
      if ((standard->get_flags() & PARAM_FLAG_ANIMATABLE) != 0) {
        text += "; animatable";
      }
    }
  }
  // Stored even when empty, so a class that gave no effect, or a name not found, is not looked up
  // again.
  defaults_[key] = text;
  return text;
}

// One row of the inspector: key button, name, value. The value is read at the effect's local time
// and edited as a copy, which goes back through the session only when a widget reports a change.
// The pushed id sets apart the widgets that have the same label in every row, such as "K" and
// "##value", and must be popped on the way out.
void EditorWindowC::draw_parameter(ParameterBaseC* parameter, const std::string& gizmo_name) {
  EffectBaseC* effect = session_.selected_effect();
  const std::int32_t time = session_.local_time(effect, session_.playhead());
  const std::string id = gizmo_name + "." + printable(parameter->get_name());
  ImGui::PushID(id.c_str());
  const bool animatable = (parameter->get_flags() & PARAM_FLAG_ANIMATABLE) != 0 &&
                          value_channels(parameter->get_type()) > 0 && parameter->get_controller() != nullptr;
  ControllerC* controller = parameter->get_controller();
  const bool on_key = parameter->is_animated() && controller != nullptr && controller->get_key_at_time(time) != nullptr;
  if (animatable) {
    if (on_key) {
      ImGui::PushStyleColor(ImGuiCol_Button, ImVec4(0.8f, 0.6f, 0.1f, 1.0f));
    }
    if (ImGui::SmallButton("K")) {
      session_.select_parameter(parameter);
      session_.set_key(parameter);
    }
    // on_key was fixed before the button. Pressing it may set a key at this very time, yet push
    // and pop of the colour still match.
    if (on_key) {
      ImGui::PopStyleColor();
    }
    remember("key " + id);
    if (ImGui::IsItemHovered()) {
      ImGui::SetTooltip("Set a key at the playhead");
    }
  } else {
    // Takes the place of the missing button, so the names stay in one column.
    ImGui::Dummy(ImVec2(ImGui::GetFrameHeight() - 4, 1));
  }
  ImGui::SameLine();
  const bool selected = session_.selected_parameter() == parameter;
  ImGui::SetNextItemWidth(110);
  if (ImGui::Selectable(printable(parameter->get_name()).c_str(), selected, 0, ImVec2(110, 0))) {
    session_.select_parameter(parameter);
    // The index referred to the parameter selected before and means nothing for this one.
    selected_key_ = -1;
  }
  remember("param " + id);
  if (ImGui::IsItemHovered()) {
    ImGui::SetTooltip("%s", default_text(parameter, gizmo_name).c_str());
  }
  ImGui::SameLine();
  ImGui::SetNextItemWidth(-1);
  EditValueC value = read_value(parameter, time);
  bool changed = false;
  float low[4] = {};
  float high[4] = {};
  // Without a range the widgets are given 0 and 0, which ImGui's drag controls take as no limit.
  const bool ranged = value.channels > 0 && parameter->get_min_max(low, high) && low[0] < high[0];
  // The lower limit keeps a drag moving for a parameter whose increment is 0.
  const float speed = std::max(parameter->get_increment(), 0.001f);
  switch (parameter->get_type()) {
    case PARAM_TYPE_INT: {
      auto* integer = dynamic_cast<IntParamC*>(parameter);
      int number = static_cast<int>(value.numbers[0]);
      if (integer != nullptr && integer->get_label_count() > 0) {
        // The bare number is shown when no label has this value.
        std::string shown = std::to_string(number);
        for (std::int32_t i = 0; i < integer->get_label_count(); ++i) {
          if (integer->get_label_value(i) == number) shown = printable(integer->get_label_name(i));
        }
        if (ImGui::BeginCombo("##value", shown.c_str())) {
          for (std::int32_t i = 0; i < integer->get_label_count(); ++i) {
            if (ImGui::Selectable(printable(integer->get_label_name(i)).c_str(), integer->get_label_value(i) == number)) {
              value.numbers[0] = static_cast<float>(integer->get_label_value(i));
              changed = true;
            }
          }
          ImGui::EndCombo();
        }
      } else {
        changed = ImGui::DragInt("##value", &number, 1.0f, ranged ? static_cast<int>(low[0]) : 0,
                                 ranged ? static_cast<int>(high[0]) : 0);
        value.numbers[0] = static_cast<float>(number);
      }
      break;
    }
    case PARAM_TYPE_FLOAT:
      changed = ImGui::DragFloat("##value", value.numbers.data(), speed, ranged ? low[0] : 0.0f, ranged ? high[0] : 0.0f, "%.3f");
      break;
    case PARAM_TYPE_VECTOR2:
      changed = ImGui::DragFloat2("##value", value.numbers.data(), speed, ranged ? low[0] : 0.0f, ranged ? high[0] : 0.0f, "%.2f");
      break;
    case PARAM_TYPE_VECTOR3:
      changed = ImGui::DragFloat3("##value", value.numbers.data(), speed, ranged ? low[0] : 0.0f, ranged ? high[0] : 0.0f, "%.2f");
      break;
    case PARAM_TYPE_COLOR:
      changed = ImGui::ColorEdit4("##value", value.numbers.data(), ImGuiColorEditFlags_Float);
      break;
    case PARAM_TYPE_TEXT: {
      char buffer[256] = {};
      // The buffer is filled from the document in every frame. This does not disturb typing,
      // because ImGui holds the text itself while the field is active; only Enter hands it over.
      std::snprintf(buffer, sizeof buffer, "%s", value.text.c_str());
      if (ImGui::InputText("##value", buffer, sizeof buffer, ImGuiInputTextFlags_EnterReturnsTrue)) {
        value.text = buffer;
        changed = true;
      }
      break;
    }
    case PARAM_TYPE_FILE: {
      auto* file_param = dynamic_cast<FileParamC*>(parameter);
      FileListC* files = session_.document().get_file_list();
      if (file_param != nullptr && ImGui::BeginCombo("##value", file_label(value.file).c_str())) {
        if (ImGui::Selectable("(none)", value.file == nullptr)) {
          value.file = nullptr;
          changed = true;
        }
        for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
          FileHandleC* handle = files->get_file(f);
          // Only files that pass the parameter's filters are offered. The id is the place in the
          // file list, so files with equal labels stay distinct.
          if (!accepts(file_param, handle)) {
            continue;
          }
          ImGui::PushID(static_cast<int>(f));
          if (ImGui::Selectable(file_label(handle).c_str(), handle == value.file)) {
            value.file = handle;
            changed = true;
          }
          ImGui::PopID();
        }
        ImGui::EndCombo();
      }
      break;
    }
    default:
      ImGui::TextDisabled("(type %d)", parameter->get_type());
      break;
  }
  remember("value " + id);
  // A drag of a number is one step of undo, however many frames it lasts.
  if (ImGui::IsItemActivated()) {
    session_.begin_drag(("Set " + printable(parameter->get_name())).c_str());
  }
  if (changed) {
    session_.select_parameter(parameter);
    session_.set_value(parameter, value);
  }
  if (ImGui::IsItemDeactivated()) {
    session_.end_drag();
  }
  ImGui::PopID();
}

// Works on the keys by index, and the session calls take the same index.
void EditorWindowC::draw_keys(ParameterBaseC* parameter) {
  ControllerC* controller = parameter->get_controller();
  if (controller == nullptr || !parameter->is_animated() || controller->get_key_count() == 0) {
    ImGui::TextDisabled("No keys: K sets one at the playhead.");
    return;
  }
  const char* kinds[] = {"linear", "smooth", "hold"};
  for (std::int32_t k = 0; k < controller->get_key_count(); ++k) {
    auto* key = dynamic_cast<ValueKeyC*>(controller->get_key(k));
    if (key == nullptr) {
      continue;
    }
    ImGui::PushID(k);
    const u32 flags = key->get_flags();
    // Hold wins over linear, and a key with neither flag is smooth. The number is an index into
    // kinds and is also cast to KeyKindC, so the order of the names must match that type.
    int kind = (flags & KEY_HOLD) != 0 ? 2 : (flags & KEY_LINEAR) != 0 ? 0 : 1;
    // The selectable covers the whole line. The overlap flag lets the combo, the number fields and
    // the button placed on the same line still receive the mouse.
    if (ImGui::Selectable(("##key" + std::to_string(k)).c_str(), selected_key_ == k, ImGuiSelectableFlags_AllowItemOverlap,
                          ImVec2(0, 0))) {
      selected_key_ = k;
    }
    ImGui::SameLine();
    ImGui::Text("%6d", key->get_time());
    ImGui::SameLine();
    ImGui::SetNextItemWidth(80);
    if (ImGui::Combo("##kind", &kind, kinds, 3)) {
      session_.set_key_kind(parameter, k, static_cast<KeyKindC>(kind));
    }
    remember("kind " + std::to_string(k));
    ImGui::SameLine();
    float tcb[3] = {key->get_tension(), key->get_continuity(), key->get_bias()};
    ImGui::SetNextItemWidth(150);
    const bool changed = ImGui::DragFloat3("##tcb", tcb, 0.01f, -1.0f, 1.0f, "%.2f");
    if (ImGui::IsItemActivated()) {
      // As with a parameter's value, this stands before the change is applied, so that the whole
      // drag of the three numbers forms one unit.
      session_.begin_drag("Key TCB");
    }
    if (changed) {
      session_.set_key_tcb(parameter, k, tcb[0], tcb[1], tcb[2]);
    }
    if (ImGui::IsItemDeactivated()) {
      session_.end_drag();
    }
    if (ImGui::IsItemHovered()) {
      ImGui::SetTooltip("tension, continuity, bias");
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("x")) {
      session_.delete_key(parameter, k);
      // The id is popped before leaving the loop, or ImGui's id stack would stay unbalanced. The
      // loop ends because key and the later indices no longer fit the list.
      ImGui::PopID();
      break;
    }
    remember("delete key " + std::to_string(k));
    ImGui::PopID();
  }
}

// Plots each channel over the effect's own time, from 0 to the length of its segment. Parameters
// without channels, text and files, have no curve.
void EditorWindowC::draw_curve(ParameterBaseC* parameter) {
  EffectBaseC* effect = session_.selected_effect();
  const int channels = value_channels(parameter->get_type());
  if (channels == 0) {
    return;
  }
  TimeSegmentC* segment = effect->get_time_segment();
  const std::int32_t from = 0;
  const std::int32_t to = std::max(segment_end(segment, 1) - segment_start(segment), 1);
  constexpr int kSamples = 160;
  const char* names[] = {"x", "y", "z", "w"};
  for (int c = 0; c < channels; ++c) {
    float values[kSamples];
    for (int i = 0; i < kSamples; ++i) {
      // Samples are spread evenly and include both ends: a length of 1590 ticks gives 1590 * i /
      // 159, one sample every 10 ticks.
      values[i] = read_value(parameter, from + (to - from) * i / (kSamples - 1)).numbers[static_cast<std::size_t>(c)];
    }
    // FLT_MAX lets ImGui fit each plot to its own lowest and highest value, so heights in two
    // plots cannot be compared.
    ImGui::PlotLines(names[c], values, kSamples, 0, nullptr, FLT_MAX, FLT_MAX, ImVec2(-20, 40));
  }
}

void EditorWindowC::draw_inspector(float x, float y, float width, float height) {
  ImGui::SetNextWindowPos(ImVec2(x, y));
  ImGui::SetNextWindowSize(ImVec2(width, height));
  ImGui::Begin("Inspector", nullptr, ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings);
  SceneC& scene = session_.scene();
  if (ImGui::CollapsingHeader("Production", ImGuiTreeNodeFlags_DefaultOpen)) {
    if (ImGui::Button("Add layer")) {
      session_.add_layer("layer " + std::to_string(scene.get_layer_count() + 1));
    }
    remember("Add layer");
    ImGui::SameLine();
    // The button stands first in the condition so that it is drawn even when no layer is selected;
    // pressing it then does nothing.
    if (ImGui::Button("Remove layer") && session_.selected_layer_index() >= 0) {
      session_.remove_layer(session_.selected_layer_index());
    }
    remember("Remove layer");
    ImGui::SameLine();
    if (ImGui::Button("Add effect")) {
      ImGui::OpenPopup("classes");
    }
    remember("Add effect");
    if (ImGui::BeginPopup("classes")) {
      for (const std::string& name : session_.class_names(CLASS_TYPE_EFFECT)) {
        if (ImGui::Selectable(korv::printable_text(name).c_str())) {
          session_.add_effect(name);
        }
        remember("class " + name);
      }
      ImGui::EndPopup();
    }
    ImGui::SetNextItemWidth(160);
    // One field serves two buttons: "Add file" takes the text as a path, "Add scene" as the name
    // of the new scene.
    ImGui::InputText("##file", file_path_, sizeof file_path_);
    remember("file path");
    ImGui::SameLine();
    if (ImGui::Button("Add file")) {
      session_.add_file(file_path_);
    }
    remember("Add file");
    ImGui::SameLine();
    if (ImGui::Button("Add scene")) {
      session_.add_nested_scene(file_path_);
    }
    remember("Add scene");
    if (ImGui::IsItemHovered()) {
      ImGui::SetTooltip("A nested scene named as the text says, for Scene Effects");
    }
    ImGui::SetNextItemWidth(200);
    ImGui::InputText("##label", label_name_, sizeof label_name_);
    remember("label name");
    ImGui::SameLine();
    if (ImGui::Button("Add label")) {
      session_.add_label(label_name_, session_.playhead());
    }
    remember("Add label");
    if (ImGui::TreeNode("Files")) {
      FileListC* files = session_.document().get_file_list();
      for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
        ImGui::PushID(static_cast<int>(f));
        if (ImGui::SmallButton("x")) {
          session_.remove_file(f);
          ImGui::PopID();
          // After a removal the later files have other indices, so the list is left and drawn
          // again in the next frame.
          break;
        }
        ImGui::SameLine();
        if (ImGui::SmallButton("reload")) {
          session_.reload_file(f);
        }
        ImGui::SameLine();
        ImGui::TextUnformatted(file_label(files->get_file(f)).c_str());
        ImGui::PopID();
      }
      ImGui::TreePop();
    }
    if (ImGui::TreeNode("Labels")) {
      for (const SceneLabelC& label : scene.get_labels()) {
        // A label is identified by its time, both for ImGui and for the removal. The loop ends
        // after that because the list it walks has changed.
        ImGui::PushID(label.time);
        if (ImGui::SmallButton("x")) {
          session_.remove_label(label.time);
          ImGui::PopID();
          break;
        }
        ImGui::SameLine();
        ImGui::Text("%s  %d", korv::printable_text(label.name).c_str(), label.time);
        ImGui::PopID();
      }
      ImGui::TreePop();
    }
  }
  EffectBaseC* effect = session_.selected_effect();
  // Undo can take the selected effect out of the scene. It then has no layer, and the selection is
  // dropped before the code below asks for the layer's name.
  if (effect != nullptr && session_.layer_of(effect) == nullptr) {
    session_.select_effect(nullptr);  // undone away
    effect = nullptr;
  }
  if (effect != nullptr) {
    ImGui::Separator();
    // Names: Enter takes the text typed; what a name shows is made printable.
    std::int32_t layer_index = -1;
    // Called again for the index. The check above has already found a layer, so the -1 does not
    // reach get_layer.
    session_.layer_of(effect, &layer_index);
    char name[256] = {};
    std::snprintf(name, sizeof name, "%s", session_.scene().get_layer(static_cast<u32>(layer_index))->get_name());
    ImGui::SetNextItemWidth(200);
    if (ImGui::InputText("layer##name", name, sizeof name, ImGuiInputTextFlags_EnterReturnsTrue)) {
      session_.rename_layer(layer_index, name);
    }
    remember("layer name");
    std::snprintf(name, sizeof name, "%s", effect->get_name());
    ImGui::SetNextItemWidth(200);
    if (ImGui::InputText("effect##name", name, sizeof name, ImGuiInputTextFlags_EnterReturnsTrue)) {
      session_.rename_effect(effect, name);
    }
    remember("effect name");
    ImGui::SameLine();
    ImGui::TextDisabled("%s", printable(effect->get_class_name()).c_str());
    if (ImGui::Button("Remove effect")) {
      session_.remove_effect(effect);
      // The effect must not be used after its removal, so the rest is skipped; End is still needed
      // for the Begin above.
      ImGui::End();
      return;
    }
    remember("Remove effect");
    for (std::int32_t g = 0; g < effect->get_gizmo_count(); ++g) {
      GizmoBaseC* gizmo = effect->get_gizmo(g);
      if (gizmo == nullptr) {
        continue;
      }
      const std::string gizmo_name = printable(gizmo->get_name());
      if (!ImGui::CollapsingHeader((gizmo_name + "##" + std::to_string(g)).c_str(), ImGuiTreeNodeFlags_DefaultOpen)) {
        continue;
      }
      for (std::int32_t p = 0; p < gizmo->get_parameter_count(); ++p) {
        if (ParameterBaseC* parameter = gizmo->get_parameter(p)) {
          draw_parameter(parameter, gizmo_name);
        }
      }
    }
    // Asked for only now, because clicking or changing a parameter in the rows above may have
    // selected another one.
    if (ParameterBaseC* parameter = session_.selected_parameter()) {
      ImGui::Separator();
      ImGui::Text("Keys of %s", printable(parameter->get_name()).c_str());
      draw_keys(parameter);
      draw_curve(parameter);
    }
  } else {
    ImGui::TextDisabled("Click an effect in the preview or on the timeline.");
  }
  ImGui::End();
}

// Turns a close request into an end or a question. The request is used up at once, and the popup
// is opened only then, not in each frame; asking_close_ keeps run drawing until a button is
// pressed. Without unsaved changes the window is done straight away.
void EditorWindowC::draw_close_question() {
  if (close_requested_) {
    close_requested_ = false;
    if (!session_.has_unsaved_changes()) {
      done_ = true;
      return;
    }
    asking_close_ = true;
    ImGui::OpenPopup("Unsaved changes");
  }
  if (!ImGui::BeginPopupModal("Unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
    return;
  }
  ImGui::Text("Save the changes to %s?", korv::printable_text(session_.project_path()).c_str());
  if (ImGui::Button("Save")) {
    // save returns an error text, and only an empty one lets the window close. If saving fails the
    // question goes away but the editor stays open with the changes.
    if (session_.save().empty()) {
      done_ = true;
    }
    asking_close_ = false;
    ImGui::CloseCurrentPopup();
  }
  remember("ask Save");
  ImGui::SameLine();
  if (ImGui::Button("Discard")) {
    done_ = true;
    asking_close_ = false;
    ImGui::CloseCurrentPopup();
  }
  remember("ask Discard");
  ImGui::SameLine();
  if (ImGui::Button("Cancel")) {
    asking_close_ = false;
    ImGui::CloseCurrentPopup();
  }
  remember("ask Cancel");
  ImGui::EndPopup();
}
