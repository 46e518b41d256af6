/*
 * Keeps one production loaded in a player and turns editing actions into changes of that live
 * document, recorded in undo_. open() sets up the player, load() fills it, and after_load() resets
 * whatever referred to the previous document. Editing, drawing and picking work on scene(), which
 * is either the production's scene or the nested one chosen with edit_scene(). save() writes the
 * text and the document, while poll_outside_change() repeats load() and after_load() when a
 * watched file changes. Selected effects can leave the scene through undo, so read them through
 * selected_effect() and selected_parameter().
 */
#include "tools/korv/edit_session.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>

#include "animation/device/graphics_device.h"
#include "animation/device/render_buffer.h"
#include "animation/device/viewport.h"
#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"
#include "animation/math/color.h"
#include "animation/time/time_base.h"
#include "animation/params/file_param.h"
#include "animation/params/parameter_base.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "gldevice/opengl_buffer.h"
#include "platform/output_file.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "scenes/importers/scene_importer.h"
#include "tools/korv/command.h"
#include "tools/korv/document_json.h"
#include "tools/korv/dump_form.h"
#include "tools/korv/json_stream.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/project_builder.h"
#include "tools/korv/texture_lookup.h"

namespace fs = std::filesystem;

namespace {

// 256 shifted left by 20 is 268435456 bytes, or 256 MiB. The same limit holds for project texts
// and for documents.
constexpr std::uint64_t kMaxProjectBytes = 256u << 20;
// add_effect() compares a new instance's super class id with this before it uses the object as an
// effect.
constexpr std::int32_t kEffectSuperClass = 0x1000000;
// Colour, depth, stencil and accumulation: the whole preview starts from the background.
constexpr u32 kClearAll = 15;

// The size test is strict, so a name that is nothing but the ending does not match: ".json" gives
// false, "a.json" gives true.
bool ends_with(const std::string& text, const char* end) {
  const std::string tail(end);
  return text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Replaces whatever marks the segment had by a single stretch. Both times are in the time of the
// parent, and the offset ends up at the start: from 100 to 400 gives offset 100 with marks stored
// as 0 and 300.
void set_segment(TimeSegmentC* segment, std::int32_t from, std::int32_t to) {
  // Deleting from the last mark down keeps the remaining indexes valid and avoids moving the marks
  // that follow.
  while (segment->get_key_count() > 0) {
    segment->delete_key(segment->get_key_count() - 1);
  }
  // Marks are read and added in scene (or layer) time: add_key stores them relative
  // to the offset.
  segment->set_offset(from);
  segment->add_key(from);
  segment->add_key(to);
}

// Whether the offset and every mark stay ticks after moving by delta.
bool can_shift(TimeSegmentC* segment, std::int32_t delta) {
  // The sum is made in 64 bits because signed overflow in 32 bits is undefined: 2147483647 plus 1
  // becomes 2147483648 here and is refused.
  const auto fits = [&](std::int32_t time) {
    const std::int64_t moved = static_cast<std::int64_t>(time) + delta;
    return moved >= INT32_MIN && moved <= INT32_MAX;
  };
  if (!fits(segment->get_offset())) {
    return false;
  }
  for (std::int32_t i = 0; i < segment->get_key_count(); ++i) {
    if (!fits(segment->get_key_time(i))) {
      return false;
    }
  }
  return true;
}

// The first mark, or the offset when the segment has no marks.
std::int32_t segment_start(TimeSegmentC* segment) {
  return segment->get_key_count() > 0 ? segment->get_key_time(0) : segment->get_offset();
}

// A segment needs two marks to have an end. With none or one the caller's fallback is used, such
// as the length of the scene.
std::int32_t segment_end(TimeSegmentC* segment, std::int32_t fallback) {
  return segment->get_key_count() > 1 ? segment->get_key_time(segment->get_key_count() - 1)
                                      : fallback;
}

}  // namespace

EditSessionC::EditSessionC() = default;

// The undo steps and the preview buffer go first, while the player and its graphics device are
// still running. Playback is finished only if open() got as far as starting it.
EditSessionC::~EditSessionC() {
  undo_.clear();
  preview_.reset();
  if (started_) {
    player_.finish_playback();
  }
}

namespace {

// Null for a null handle, for a file whose importable is not a scene importer, and for an importer
// without a scene. A non-null result is therefore the test for "is a nested scene" used throughout
// the session.
SceneC* nested_scene_of(FileHandleC* handle) {
  auto* importer = handle != nullptr ? dynamic_cast<SceneImporterC*>(handle->get_importable()) : nullptr;
  return importer != nullptr ? importer->get_scene() : nullptr;
}

}  // namespace

// The scene that edits apply to. edited_scene() has just checked the handle, which is why its
// result can be dereferenced without another test; when it drops a lost handle, the call falls
// through to the production's scene.
SceneC& EditSessionC::scene() {
  if (FileHandleC* nested = edited_scene()) {
    return *nested_scene_of(nested);
  }
  return *document().get_scene();
}

std::vector<FileHandleC*> EditSessionC::nested_scenes() {
  std::vector<FileHandleC*> found;
  FileListC* files = document().get_file_list();
  for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
    if (nested_scene_of(files->get_file(f)) != nullptr) {
      found.push_back(files->get_file(f));
    }
  }
  return found;
}

// Looks the remembered handle up in the file list on every call instead of trusting the pointer.
// The comparison by address comes first, so a handle that has left the list is not dereferenced.
FileHandleC* EditSessionC::edited_scene() {
  if (edited_scene_ == nullptr) {
    return nullptr;
  }
  // Removing the file, or undoing its adding, takes the scene away: the production's
  // scene is edited again.
  FileListC* files = document().get_file_list();
  for (std::uint32_t f = 0; f < files->get_file_count(); ++f) {
    if (files->get_file(f) == edited_scene_ && nested_scene_of(edited_scene_) != nullptr) {
      // The place in the list is refreshed at each lookup, because after_load() has only this
      // index to find the scene again: the handles themselves do not survive a reload.
      edited_scene_index_ = static_cast<std::int32_t>(f);
      return edited_scene_;
    }
  }
  // The selection belonged to the scene that is gone, so it is cleared together with the handle
  // and its index.
  edited_scene_ = nullptr;
  edited_scene_index_ = -1;
  selected_layer_ = -1;
  selected_effect_ = nullptr;
  selected_parameter_ = nullptr;
  return nullptr;
}

// Switches between the production (null) and a nested scene. A handle that holds no scene is
// refused before anything changes.
bool EditSessionC::edit_scene(FileHandleC* nested) {
  if (nested != nullptr && nested_scene_of(nested) == nullptr) {
    return false;
  }
  // An open drag belongs to the scene being left, so its undo record is closed first.
  end_drag();
  edited_scene_ = nested;
  edited_scene_index_ = -1;
  // This call also sets edited_scene_index_ again, since scene() goes through edited_scene(). The
  // timing is then taken from the new scene, so the playhead's limits follow its length.
  SceneC& edited = scene();
  timing_ = play_timing(edited);
  loop_.reset();
  selected_layer_ = edited.get_layer_count() > 0 ? 0 : -1;
  selected_effect_ = nullptr;
  selected_parameter_ = nullptr;
  status_ = nested != nullptr ? "editing the nested scene " + korv::printable_text(edited.get_name())
                              : "editing the production";
  return true;
}

// For an opened document this is the path with its extension replaced: show.dmo gives show.json. A
// project keeps the path it was opened with.
std::string EditSessionC::project_path() const {
  return is_project_ ? path_ : fs::path(path_).replace_extension(".json").string();
}

std::string EditSessionC::document_path() const {
  return fs::path(path_).replace_extension(".dmo").string();
}

// Returns an empty string on success, otherwise the message to show. Loading comes before
// start_playback(), and after_load() comes last because it needs both the document and the
// player's clock.
std::string EditSessionC::open(const std::string& path, const EditOptionsC& options) {
  options_ = options;
  path_ = path;
  is_project_ = ends_with(path, ".json");
  // Set before the player is set up and loaded, so that messages from those steps are collected.
  // load() and the start of playback draw their error text from this list.
  player_.set_message_callback([this](const char* text, const char* caption) {
    messages_.push_back(std::string(caption) + ": " + text);
  });
  // The status holds a single line, so of several warnings the last one stays visible.
  for (const std::string& warning : set_up_player(player_, options.with_sound, options.module_folder).warnings) {
    status_ = warning;
  }
  player_.initialise(nullptr, false);
  player_.set_offscreen(options.offscreen);
  player_.set_screen_size(0, 0);
  player_.set_window_size(options.window_width, options.window_height);
  if (std::string error = load(false); !error.empty()) {
    return error;
  }
  if (player_.start_playback(options.with_sound) != 0) {
    return messages_.empty() ? std::string("the editor's window could not start") : messages_.back();
  }
  // From here on the destructor has to finish playback. A return above leaves the flag false and
  // skips that.
  started_ = true;
  player_.start_clock();
  // The clock has to be started before it can serve as playhead, but the editor opens standing
  // still at tick 0.
  player_.get_clock().pause();
  player_.get_clock().seek(0);
  after_load();
  return {};
}

// Builds (or reads) the production into the player; while playing, in place of the
// one shown.
std::string EditSessionC::load(bool keep_playhead) {
  std::vector<std::uint8_t> bytes;
  project_build::Json project = project_build::Json::object();
  const std::string folder = fs::path(path_).parent_path().string();
  if (is_project_) {
    std::string text;
    std::string error;
    if (!korv::read_regular_file(path_.c_str(), {kMaxProjectBytes, "a project text"}, text, error)) {
      return korv::printable_text(path_) + ": " + error;
    }
    ProjectBuildC build = build_project_text(text, folder, path_, player_.get_class_registry());
    std::vector<std::string> inputs = build.inputs;
    // The list of build inputs is extended by the project text itself, so that edits to either are
    // noticed.
    inputs.insert(inputs.begin(), path_);
    // Watching starts before the build error is looked at. A project that fails to build is still
    // watched, and correcting the text triggers the next reload.
    watch_.watch(inputs);
    if (!build.error.empty()) {
      return build.error;
    }
    // The text is parsed again to keep its JSON, which after_load() hands to the writer and
    // short_form_text() asks for its form.
    project = project_build::parse_project_text(text);
    bytes = std::move(build.bytes);
    file_positions_ = std::move(build.file_positions);
  } else {
    std::string error;
    if (!korv::read_regular_file(path_.c_str(), {kMaxProjectBytes, "a document"}, bytes, error)) {
      return korv::printable_text(path_) + ": " + error;
    }
    watch_.watch({path_});
  }
  if (keep_playhead) {
    std::string error;
    if (player_.reload_document_memory(bytes.data(), static_cast<std::int32_t>(bytes.size()), error) != 0) {
      return error;
    }
  } else {
    const i32 result = player_.load_document_memory(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    if (result != 0) {
      return document_load_failure(player_, path_, result, messages_);
    }
  }
  // Replaced only once the player has accepted the new document, so a failed reload leaves the
  // previous JSON in place. For an opened document this is an empty object.
  project_ = std::move(project);
  return {};
}

// Must follow every successful load(). It drops the state that points into the old document and
// works it out again for the new one.
void EditSessionC::after_load() {
  // Undo steps refer to objects of the previous document, so they cannot be applied to this one.
  undo_.clear();
  writer_.learn(project_, document(), player_.get_class_registry(), fs::path(path_).parent_path().string(),
                file_positions_);
  // The nested scene edited before a reload is edited again, found at its place.
  FileListC* files = document().get_file_list();
  // Copied before scene() is called below, since that call may change edited_scene_index_. An
  // index past the end, or one that now holds an ordinary file, falls back to the production's
  // scene.
  const std::int32_t index = edited_scene_index_;
  edited_scene_ = index >= 0 && static_cast<std::uint32_t>(index) < files->get_file_count() &&
                          nested_scene_of(files->get_file(static_cast<std::uint32_t>(index))) != nullptr
                      ? files->get_file(static_cast<std::uint32_t>(index))
                      : nullptr;
  edited_scene_index_ = edited_scene_ != nullptr ? index : -1;
  timing_ = play_timing(scene());
  loop_.reset();
  selected_layer_ = scene().get_layer_count() > 0 ? 0 : -1;
  selected_effect_ = nullptr;
  selected_parameter_ = nullptr;
  changed_files_ = false;
  // The new document may have another tempo or subdivision, so the clock is told the tick rate
  // again.
  player_.get_clock().set_ticks_per_second(player_.get_ticks_per_second());
}

// Reading the playhead also enforces the loop and the end of the scene, so it can move or pause
// the clock. The result lies from 0 to length - 1, or is 0 for an empty scene.
std::int32_t EditSessionC::playhead() {
  std::int32_t now = player_.get_clock().read_ticks();
  // The loop includes its start and excludes its end: with a loop from 100 to 200, tick 199 stays
  // while tick 200 jumps back to 100. A seek to a place before the loop also lands on its start.
  if (loop_ && (now >= loop_->to || now < loop_->from)) {
    player_.get_clock().seek(loop_->from);
    now = loop_->from;
  }
  // Running past the end pauses on the last tick: a length of 1000 stops at 999. A paused clock is
  // left alone here and only the returned value is clamped below.
  if (now >= timing_.length && !player_.get_clock().paused()) {
    player_.get_clock().pause();
    player_.get_clock().seek(std::max(timing_.length - 1, 0));
    return player_.get_clock().read_ticks();
  }
  return std::clamp(now, 0, std::max(timing_.length - 1, 0));
}

void EditSessionC::seek(std::int32_t ticks) {
  player_.get_clock().seek(std::clamp(ticks, 0, std::max(timing_.length - 1, 0)));
}

void EditSessionC::toggle_play() {
  DemoClockC& clock = player_.get_clock();
  clock.paused() ? clock.resume() : clock.pause();
}

bool EditSessionC::playing() { return !player_.get_clock().paused(); }

// Handles the keys that change state itself and leaves the remaining ones to seek_target(), which
// gives no value for a key that does not seek. The second 'l' clears the loop that the first one
// set.
void EditSessionC::play_key(char key) {
  if (key == ' ') {
    toggle_play();
  } else if (key == 'l') {
    loop_ = loop_ ? std::nullopt : layer_span_at(scene(), playhead());
  } else if (key == 'e') {
    seek(timing_.length - 1);
  } else if (const std::optional<std::int32_t> target = seek_target(key, playhead(), timing_)) {
    seek(*target);
  }
}

// Draws the edited scene at the playhead into an offscreen buffer and returns its OpenGL texture,
// or 0 when there is nothing to show. The buffer still belongs to the session, so the texture is
// replaced when the size changes or the production is reloaded.
std::uint32_t EditSessionC::draw_preview(std::int32_t width, std::int32_t height) {
  GraphicsDeviceC* device = player_.get_graphics_device();
  if (device == nullptr || width <= 0 || height <= 0) {
    return 0;
  }
  // The buffer is reused while the size stays the same. A failed init drops it, so the next call
  // tries again instead of drawing into a half-made buffer.
  if (preview_ == nullptr || width != preview_width_ || height != preview_height_) {
    preview_.reset(device->create_buffer());
    if (preview_ == nullptr || !preview_->init(RENDER_BUFFER_TEXTURE, width, height)) {
      preview_.reset();
      return 0;
    }
    preview_width_ = width;
    preview_height_ = height;
  }
  // The previous target is put back on each way out from here, or whatever is drawn next would
  // land in the preview.
  RenderBufferC* previous = device->set_render_target(preview_.get());
  auto* viewport = static_cast<ViewportC*>(device->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  if (preview_->get_state_value() != 0 || viewport == nullptr) {
    device->set_render_target(previous);
    return 0;
  }
  SceneC& shown = scene();
  // The viewport is shared with the rest of the device's drawing, so both layouts are saved here
  // and restored after the scene is drawn.
  const Box2C saved_reference = viewport->get_reference_layout();
  const Box2C saved_layout = viewport->get_layout();
  // Using the scene's own size for both layouts maps the whole scene onto the buffer, whatever the
  // buffer's pixel size.
  const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(static_cast<float>(shown.get_layout_width()),
                                                    static_cast<float>(shown.get_layout_height())));
  device->begin_scene();
  viewport->set_reference_layout(layout);
  viewport->set_layout(layout);
  const float* background = shown.get_background_colour();
  device->clear_device(kClearAll, ColorC(background[0], background[1], background[2], background[3]),
                       1.0f, 0);
  // Effects may change device state while drawing; the push and pop keep that from reaching later
  // drawing.
  device->push_state();
  // The time base is marked as playing even when the clock is paused, so a still frame is
  // evaluated like a running one.
  player_.get_time_base()->set_playing(1);
  shown.evaluate(playhead(), document().get_device_list(), player_.get_time_base());
  device->pop_state();
  viewport->set_reference_layout(saved_reference);
  viewport->set_layout(saved_layout);
  device->end_scene();
  preview_->flush();
  device->set_render_target(previous);
  auto* buffer = dynamic_cast<OpenGLBufferC*>(preview_.get());
  return buffer != nullptr ? buffer->get_texture() : 0;
}

// Null when no layer is selected.
LayerC* EditSessionC::selected_layer() {
  return selected_layer_ >= 0 ? scene().get_layer(static_cast<u32>(selected_layer_)) : nullptr;
}

EffectBaseC* EditSessionC::selected_effect() {
  // Undo and redo put effects out of the scene and dropped steps release them: a
  // selection is checked against the scene before anyone reaches the effect.
  if (selected_effect_ != nullptr && layer_of(selected_effect_) == nullptr) {
    selected_effect_ = nullptr;
    selected_parameter_ = nullptr;
  }
  return selected_effect_;
}

// The parameter belongs to the selected effect, so it is only handed out after selected_effect()
// has checked that the effect is still in the scene.
ParameterBaseC* EditSessionC::selected_parameter() {
  return selected_effect() != nullptr ? selected_parameter_ : nullptr;
}

// An index outside the scene clears the layer selection instead of being kept. The selected effect
// is not touched.
void EditSessionC::select_layer(std::int32_t index) {
  selected_layer_ = index >= 0 && static_cast<u32>(index) < scene().get_layer_count() ? index : -1;
}

// Selecting an effect moves the layer selection to its layer. Selecting null keeps the layer, so a
// click on empty space does not lose it.
void EditSessionC::select_effect(EffectBaseC* effect) {
  selected_effect_ = effect;
  selected_parameter_ = nullptr;
  std::int32_t index = -1;
  if (effect != nullptr && layer_of(effect, &index) != nullptr) {
    selected_layer_ = index;
  }
}

// Finds the effect by address and does not dereference the pointer, which is what lets
// selected_effect() test a pointer that may be stale. The index is written only when the effect is
// found.
LayerC* EditSessionC::layer_of(EffectBaseC* effect, std::int32_t* index) {
  SceneC& shown = scene();
  for (u32 l = 0; l < shown.get_layer_count(); ++l) {
    LayerC* layer = shown.get_layer(l);
    for (u32 e = 0; layer != nullptr && e < layer->get_effect_count(); ++e) {
      if (layer->get_effect(e) == effect) {
        if (index != nullptr) {
          *index = static_cast<std::int32_t>(l);
        }
        return layer;
      }
    }
  }
  return nullptr;
}

// Keys are stored relative to the effect, so both offsets are taken off: scene time 1000 with a
// layer offset of 300 and an effect offset of 200 gives 500. An effect outside the scene gets the
// time back unchanged.
std::int32_t EditSessionC::local_time(EffectBaseC* effect, std::int32_t scene_time) {
  LayerC* layer = layer_of(effect);
  if (layer == nullptr) {
    return scene_time;
  }
  return scene_time - layer->get_time_segment()->get_offset() - effect->get_time_segment()->get_offset();
}

// Selects the topmost effect under the point among those active at the playhead. A miss clears the
// effect selection and returns null.
EffectBaseC* EditSessionC::select_at(const Vector2C& point) {
  std::vector<ActiveEffectC> active;
  scene().visit_active_effects(playhead(), [&](const ActiveEffectC& found) { active.push_back(found); });
  // The frame draws from the last layer and effect to the first: the first is on top.
  std::sort(active.begin(), active.end(), [](const ActiveEffectC& a, const ActiveEffectC& b) {
    return a.layer_index != b.layer_index ? a.layer_index < b.layer_index : a.effect_index < b.effect_index;
  });
  for (const ActiveEffectC& found : active) {
    if (found.effect->hit_test(point)) {
      select_effect(found.effect);
      return found.effect;
    }
  }
  select_effect(nullptr);
  return nullptr;
}

// The single way a parameter's value is changed: the change runs inside record_change(), so it
// becomes an undo step with the given name. Nothing is recorded for a null parameter.
bool EditSessionC::change_parameter(ParameterBaseC* parameter, const char* name,
                                    const std::function<void()>& change) {
  if (parameter == nullptr) {
    return false;
  }
  record_change(undo_, parameter, name, change);
  return true;
}

// Writes a value at the playhead. The time is measured within the selected effect, so the
// parameter is expected to be one of that effect's.
bool EditSessionC::set_value(ParameterBaseC* parameter, const EditValueC& value) {
  if (parameter == nullptr || selected_effect() == nullptr) {
    return false;
  }
  const std::int32_t time = local_time(selected_effect_, playhead());
  const bool animatable = (parameter->get_flags() & PARAM_FLAG_ANIMATABLE) != 0;
  const std::string name = std::string("Set ") + parameter->get_name();
  return change_parameter(parameter, name.c_str(), [&] {
    // With keying on, a parameter that can be animated and has a controller is marked animated
    // before the write. The flag is set inside the recorded change, so undo takes back flag and
    // value together.
    if (keying_ && animatable && parameter->get_controller() != nullptr) {
      parameter->add_flags(PARAM_FLAG_ANIMATED);
    }
    write_value(parameter, time, value);
  });
}

// Puts a key at the playhead that holds the value seen there. Refused for parameters without a
// controller, without the animatable flag, or of a type with no value channels.
bool EditSessionC::set_key(ParameterBaseC* parameter) {
  if (parameter == nullptr || selected_effect() == nullptr || parameter->get_controller() == nullptr ||
      (parameter->get_flags() & PARAM_FLAG_ANIMATABLE) == 0 || value_channels(parameter->get_type()) == 0) {
    return false;
  }
  const std::int32_t time = local_time(selected_effect_, playhead());
  // Read before the animated flag is set, because the flag may change where a value is read from.
  // The key then keeps the value the user was seeing.
  const EditValueC value = read_value(parameter, time);
  const std::string name = std::string("Key ") + parameter->get_name();
  return change_parameter(parameter, name.c_str(), [&] {
    parameter->add_flags(PARAM_FLAG_ANIMATED);
    write_value(parameter, time, value);
  });
}

// The common frame of all key edits: it opens an undo record, lets parameter and controller record
// into it, runs the change and brings the tangents up to date. Callers change keys only inside the
// callback, or undo would miss them.
bool EditSessionC::change_keys(ParameterBaseC* parameter, const char* name,
                               const std::function<void(ControllerC*)>& change) {
  ControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
  if (controller == nullptr) {
    return false;
  }
  undo_.begin_record(name);
  // The parameter is recorded as well as its controller, because a key edit may change its flags,
  // as delete_key() does with the last key.
  UndoRecorderC* previous_parameter = parameter->begin_change(&undo_);
  UndoRecorderC* previous = controller->begin_change(&undo_);
  change(controller);
  // Tangents depend on neighbouring keys, so they are worked out again after each edit, while the
  // controller is still recording.
  controller->update_tangents();
  // The recorders are put back in the reverse order of their setting, before the record is closed.
  controller->set_undo(previous);
  parameter->set_undo(previous_parameter);
  undo_.end_record();
  // The gizmo and the effect hear of it as of any change of value.
  if (parameter->get_parent() != nullptr) {
    parameter->get_parent()->update_notify(parameter->get_id(), 0);
  }
  return true;
}

bool EditSessionC::delete_key(ParameterBaseC* parameter, std::int32_t index) {
  ControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
  if (controller == nullptr || index < 0 || index >= controller->get_key_count()) {
    return false;
  }
  return change_keys(parameter, "Delete key", [&](ControllerC* keys) {
    keys->delete_key(index);
    // Without keys there is no curve left to follow, so the parameter returns to its plain value.
    if (keys->get_key_count() == 0) {
      parameter->remove_flags(PARAM_FLAG_ANIMATED);
    }
  });
}

// Rounds to the nearest beat, halves away from zero: with 480 ticks per beat, 700 gives 480 and
// 720 gives 960. A missing beat length counts as 1, which leaves the time unchanged and avoids a
// division by zero.
std::int32_t EditSessionC::snap_to_beat(std::int32_t ticks) const {
  const double beat = timing_.ticks_per_beat > 0 ? timing_.ticks_per_beat : 1;
  return static_cast<std::int32_t>(std::lround(ticks / beat) * beat);
}

// Returns false without an undo step when the key would stay where it is. The time is in the
// effect's own time, the same as the key's, and snapping counts beats from that zero.
bool EditSessionC::move_key(ParameterBaseC* parameter, std::int32_t index, std::int32_t time, bool snap) {
  ControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
  KeyC* key = controller != nullptr ? controller->get_key(index) : nullptr;
  if (key == nullptr) {
    return false;
  }
  const std::int32_t target = snap ? snap_to_beat(time) : time;
  if (target == key->get_time()) {
    return false;
  }
  if (KeyC* there = controller->get_key_at_time(target); there != nullptr && there != key) {
    return false;  // two keys at one time would make the curve ambiguous
  }
  return change_keys(parameter, "Move key", [&](ControllerC* keys) {
    // The key records into the recorder the controller was given by change_keys(), so its old time
    // belongs to the same undo step.
    UndoRecorderC* previous = key->begin_change(keys->get_undo());
    key->set_time(target);
    key->set_undo(previous);
    // Keys must stay in order of time. After this the moved key may have another index, so a
    // caller that keeps indexes has to look it up again.
    keys->sort_keys();
  });
}

bool EditSessionC::set_key_kind(ParameterBaseC* parameter, std::int32_t index, KeyKindC kind) {
  ControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
  KeyC* key = controller != nullptr ? controller->get_key(index) : nullptr;
  if (key == nullptr) {
    return false;
  }
  const u32 flag = kind == KeyKindC::linear ? KEY_LINEAR : kind == KeyKindC::hold ? KEY_HOLD : KEY_SMOOTH;
  return change_keys(parameter, "Key interpolation", [&](ControllerC* keys) {
    UndoRecorderC* previous = key->begin_change(keys->get_undo());
    // The three interpolation flags exclude each other: all are cleared before one is set, and the
    // key's other flags are kept.
    key->set_flags((key->get_flags() & ~(KEY_LINEAR | KEY_SMOOTH | KEY_HOLD)) | flag);
    key->set_undo(previous);
  });
}

bool EditSessionC::set_key_tcb(ParameterBaseC* parameter, std::int32_t index, float tension,
                               float continuity, float bias) {
  ControllerC* controller = parameter != nullptr ? parameter->get_controller() : nullptr;
  // Tension, continuity and bias exist only on ValueKeyC, so other kinds of key are refused by the
  // cast.
  auto* key = controller != nullptr ? dynamic_cast<ValueKeyC*>(controller->get_key(index)) : nullptr;
  if (key == nullptr) {
    return false;
  }
  return change_keys(parameter, "Key TCB", [&](ControllerC* keys) {
    UndoRecorderC* previous = key->begin_change(keys->get_undo());
    key->set_tension(tension);
    key->set_continuity(continuity);
    key->set_bias(bias);
    key->set_undo(previous);
  });
}

// Goes through selected_effect() first, so after a non-null result the callers may use
// selected_effect_ directly.
ParameterBaseC* EditSessionC::default_param(std::int32_t kind) {
  return selected_effect() != nullptr ? selected_effect_->get_default_param(kind) : nullptr;
}

// Opens one undo record for a whole mouse drag, so that its many small changes are undone in one
// step. A second call during the drag does nothing and keeps the first name.
void EditSessionC::begin_drag(const char* name) {
  if (!dragging_) {
    undo_.begin_record(name);
    dragging_ = true;
  }
}

void EditSessionC::end_drag() {
  if (dragging_) {
    // Closes the record only if a drag is open, so methods such as undo(), save() and edit_scene()
    // can call it at any time.
    dragging_ = false;
    undo_.end_record();
  }
}

// Adds the offset to the position read at the playhead and writes it through set_value(), so
// keying works as for a typed value. Positions with fewer than two channels are refused.
bool EditSessionC::move_selected(const Vector2C& delta) {
  ParameterBaseC* position = default_param(DEFAULT_PARAM_POSITION);
  if (position == nullptr || value_channels(position->get_type()) < 2) {
    return false;
  }
  EditValueC value = read_value(position, local_time(selected_effect_, playhead()));
  value.numbers[0] += delta.x;
  value.numbers[1] += delta.y;
  return set_value(position, value);
}

// The factors multiply the current scale: a scale of 2 with a factor of 1.5 becomes 3. A scale
// with one channel takes the horizontal factor and ignores the vertical one.
bool EditSessionC::scale_selected(const Vector2C& factors) {
  ParameterBaseC* scale = default_param(DEFAULT_PARAM_SCALE);
  if (scale == nullptr || value_channels(scale->get_type()) < 1) {
    return false;
  }
  EditValueC value = read_value(scale, local_time(selected_effect_, playhead()));
  value.numbers[0] *= factors.x;
  if (value.channels > 1) {
    value.numbers[1] *= factors.y;
  }
  return set_value(scale, value);
}

// No box is given for an effect that is not active at the playhead, as it is not in the picture.
// The box is normalised because its corners may be swapped, for example under a negative scale.
std::optional<Box2C> EditSessionC::selected_bbox() {
  if (selected_effect() == nullptr) {
    return std::nullopt;
  }
  bool drawn = false;
  scene().visit_active_effects(playhead(), [&](const ActiveEffectC& found) {
    drawn = drawn || found.effect == selected_effect_;
  });
  if (!drawn) {
    return std::nullopt;
  }
  return selected_effect_->get_bbox().normalize();
}

bool EditSessionC::add_layer(const std::string& name) {
  SceneC& shown = scene();
  LayerC* layer = LayerC::create_new(&shown);
  if (layer == nullptr) {
    return false;
  }
  layer->set_name(name.c_str());
  // The new layer spans the whole scene. This is set before the layer is inserted, so only the
  // insertion itself has to be undone.
  set_segment(layer->get_time_segment(), 0, shown.get_length());
  // The layer takes the place of the selected one, which moves down by one and is drawn beneath
  // it. With no selection it goes to the front, at index 0.
  const u32 index = selected_layer_ >= 0 ? static_cast<u32>(selected_layer_) : 0;
  record_change(undo_, &shown, "Add layer", [&] { shown.insert_layer(index, layer); });
  selected_layer_ = static_cast<std::int32_t>(index);
  return true;
}

bool EditSessionC::remove_layer(std::int32_t index) {
  SceneC& shown = scene();
  LayerC* layer = index >= 0 ? shown.get_layer(static_cast<u32>(index)) : nullptr;
  if (layer == nullptr) {
    return false;
  }
  // The selection is dropped before the layer leaves, so it does not keep an effect that is no
  // longer in the scene.
  if (selected_effect() != nullptr && layer_of(selected_effect_) == layer) {
    select_effect(nullptr);
  }
  record_change(undo_, &shown, "Remove layer", [&] { shown.remove_layer_at(static_cast<u32>(index)); });
  // Selects the layer that moved into the gap, or the new last one: removing index 2 of 3 gives
  // min(2, 1) = 1. Removing the only layer gives -1, which select_layer() takes as no selection.
  select_layer(std::min<std::int32_t>(index, static_cast<std::int32_t>(shown.get_layer_count()) - 1));
  return true;
}

bool EditSessionC::rename_layer(std::int32_t index, const std::string& name) {
  LayerC* layer = index >= 0 ? scene().get_layer(static_cast<u32>(index)) : nullptr;
  // An unchanged name returns false, so no empty step appears in the undo history.
  if (layer == nullptr || name == layer->get_name()) {
    return false;
  }
  record_change(undo_, layer, "Rename layer", [&] { layer->set_name(name.c_str()); });
  return true;
}

bool EditSessionC::rename_effect(EffectBaseC* effect, const std::string& name) {
  if (effect == nullptr || layer_of(effect) == nullptr || name == effect->get_name()) {
    return false;
  }
  record_change(undo_, effect, "Rename effect", [&] { effect->set_name(name.c_str()); });
  return true;
}

// Tells an effect made by the editor that it starts, with the device list and time base of the
// running player, so that it can be drawn at once.
void EditSessionC::initialize_new(EffectBaseC* effect) {
  effect->initialize(INITIALIZE_REASON_START, document().get_device_list(), player_.get_time_base());
}

// Finds the class by name, makes an instance and adds it to the selected layer. Returns the
// effect, now selected, or null with the reason in status_.
EffectBaseC* EditSessionC::add_effect(const std::string& class_name) {
  ClassRegistryC& registry = player_.get_class_registry();
  PluginClass::ClassDescC* desc = nullptr;
  for (std::int32_t i = 0; i < registry.get_class_count(); ++i) {
    PluginClass::ClassDescC* candidate = registry.get_classdesc_at(static_cast<u32>(i));
    // Both names are trimmed, so spaces around a class name in a plugin do not stop it from being
    // found.
    if (candidate != nullptr && candidate->get_class_type() == CLASS_TYPE_EFFECT &&
        project_build::trimmed(candidate->get_class_name()) == project_build::trimmed(class_name)) {
      desc = candidate;
      break;
    }
  }
  if (desc == nullptr) {
    status_ = "no loaded effect class " + korv::printable_text(class_name);
    return nullptr;
  }
  // The smart pointer releases the instance on each early return. Ownership passes to the layer
  // only at the release() further down.
  ModulePtr<EffectBaseC> effect(static_cast<EffectBaseC*>(registry.create_instance(desc->get_class_id())));
  if (effect == nullptr || effect->get_super_class_id().get_id() != kEffectSuperClass) {
    status_ = "the class " + korv::printable_text(class_name) + " made no effect";
    return nullptr;
  }
  // The record is opened before a missing layer is made, so undoing "Add effect" also takes back
  // the layer that was added for it.
  undo_.begin_record("Add effect");
  if (selected_layer() == nullptr) {
    add_layer(project_build::trimmed(class_name));
  }
  LayerC* layer = selected_layer();
  TimeSegmentC* layer_segment = layer->get_time_segment();
  const std::int32_t length =
      segment_end(layer_segment, scene().get_length()) - segment_start(layer_segment);
  // Effect times are relative to the layer, so the effect starts at 0 and lasts as long as the
  // layer: a layer from 100 to 400 gives 0 to 300. At least one tick is kept for an empty layer.
  set_segment(effect->get_time_segment(), 0, std::max(length, 1));
  effect->set_name(project_build::trimmed(class_name).c_str());
  initialize_new(effect.get());
  EffectBaseC* added = effect.release();
  // Only the layer has to record: the effect is new, and its name and segment were set before it
  // joined the document.
  UndoRecorderC* previous = layer->begin_change(&undo_);
  layer->add_effect(added);
  layer->set_undo(previous);
  undo_.end_record();
  select_effect(added);
  return added;
}

bool EditSessionC::remove_effect(EffectBaseC* effect) {
  std::int32_t layer_index = -1;
  LayerC* layer = effect != nullptr ? layer_of(effect, &layer_index) : nullptr;
  if (layer == nullptr) {
    return false;
  }
  u32 index = 0;
  // layer_of() has just found the effect in this layer, so the loop is sure to end. The list is
  // not changed in between.
  while (layer->get_effect(index) != effect) {
    ++index;
  }
  if (selected_effect_ == effect) {
    select_effect(nullptr);
  }
  record_change(undo_, layer, "Remove effect", [&] { layer->remove_effect_at(index); });
  return true;
}

// Shifts the layer by delta ticks. The move is refused as a whole when any mark would leave the
// 32-bit range, so the stretches never lose their spacing.
bool EditSessionC::move_layer(std::int32_t index, std::int32_t delta) {
  LayerC* layer = index >= 0 ? scene().get_layer(static_cast<u32>(index)) : nullptr;
  if (layer == nullptr || delta == 0) {
    return false;
  }
  // The offset moves every stretch of the segment with it.
  TimeSegmentC* segment = layer->get_time_segment();
  if (!can_shift(segment, delta)) {
    return false;
  }
  record_change(undo_, segment, "Move layer", [&] { segment->set_offset(segment->get_offset() + delta); });
  return true;
}

// Sets the layer's start and end in scene time. A layer with several stretches is left with one,
// and an empty or reversed span is refused.
bool EditSessionC::trim_layer(std::int32_t index, std::int32_t from, std::int32_t to) {
  LayerC* layer = index >= 0 ? scene().get_layer(static_cast<u32>(index)) : nullptr;
  if (layer == nullptr || to <= from) {
    return false;
  }
  TimeSegmentC* segment = layer->get_time_segment();
  record_change(undo_, segment, "Layer segment", [&] { set_segment(segment, from, to); });
  return true;
}

bool EditSessionC::move_effect(EffectBaseC* effect, std::int32_t delta) {
  if (effect == nullptr || delta == 0) {
    return false;
  }
  TimeSegmentC* segment = effect->get_time_segment();
  // layer_of() keeps the edit to effects of the scene being edited; an effect taken out by undo is
  // not moved.
  if (layer_of(effect) == nullptr || !can_shift(segment, delta)) {
    return false;
  }
  record_change(undo_, segment, "Move effect", [&] { segment->set_offset(segment->get_offset() + delta); });
  return true;
}

// Like trim_layer(), but from and to are in the layer's time, because an effect's segment is
// relative to its layer.
bool EditSessionC::trim_effect(EffectBaseC* effect, std::int32_t from, std::int32_t to) {
  if (effect == nullptr || to <= from || layer_of(effect) == nullptr) {
    return false;
  }
  TimeSegmentC* segment = effect->get_time_segment();
  record_change(undo_, segment, "Effect segment", [&] { set_segment(segment, from, to); });
  return true;
}

bool EditSessionC::add_label(const std::string& name, std::int32_t time) {
  if (name.empty()) {
    return false;
  }
  SceneC& shown = scene();
  record_change(undo_, &shown, "Add label", [&] {
    shown.add_label(time, name.c_str());
    // Labels are kept in order of time, so the list is sorted inside the same undo step as the
    // addition.
    shown.sort_labels();
  });
  return true;
}

bool EditSessionC::remove_label(std::int32_t time) {
  SceneC& shown = scene();
  const auto& labels = shown.get_labels();
  // A label is identified by its exact tick. Without this test a miss would leave an undo step
  // that changes nothing.
  if (std::none_of(labels.begin(), labels.end(), [time](const SceneLabelC& l) { return l.time == time; })) {
    return false;
  }
  record_change(undo_, &shown, "Remove label", [&] { shown.remove_label(time); });
  return true;
}

// The names of the loaded classes of one type, in registry order and trimmed the way add_effect()
// compares them, so a name from this list can be passed to it.
std::vector<std::string> EditSessionC::class_names(std::int32_t type) {
  std::vector<std::string> names;
  ClassRegistryC& registry = player_.get_class_registry();
  for (std::int32_t i = 0; i < registry.get_class_count(); ++i) {
    PluginClass::ClassDescC* desc = registry.get_classdesc_at(static_cast<u32>(i));
    if (desc != nullptr && desc->get_class_type() == type && desc->get_class_name() != nullptr) {
      names.push_back(project_build::trimmed(desc->get_class_name()));
    }
  }
  return names;
}

// Files the editor imports are named as the project's folder sees them, so the saved
// text and the document built from it name them the same.
std::string EditSessionC::import_into_list(const std::string& path, FileHandleC** added) {
  const fs::path folder = fs::path(path_).parent_path();
  const std::optional<fs::path> found = find_project_file(path, folder.empty() ? fs::path(".") : folder);
  if (!found) {
    return "no file " + korv::printable_text(path) + " in the project's folder";
  }
  std::error_code error;
  if (!fs::is_regular_file(*found, error)) {
    return "not a regular file: " + korv::printable_text(found->string());
  }
  std::string extension = found->extension().string();
  // The importers' extensions are compared without the dot and in lower case: "Photo.PNG" becomes
  // "png".
  if (!extension.empty()) {
    extension.erase(0, 1);
  }
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  ClassRegistryC& registry = player_.get_class_registry();
  // Stays the answer if no importer claims the extension. An importer that tries and fails
  // replaces it with its own reason, and the search goes on with the next class.
  std::string reason = "no loaded importer reads ." + extension + " files";
  for (std::int32_t i = 0; i < registry.get_class_count(); ++i) {
    PluginClass::ClassDescC* desc = registry.get_classdesc_at(static_cast<u32>(i));
    if (desc == nullptr || desc->get_class_type() != CLASS_TYPE_IMPORTER) {
      continue;
    }
    bool reads = false;
    for (std::int32_t e = 0; e < desc->get_extension_count(); ++e) {
      std::string candidate = desc->get_extension(e) != nullptr ? desc->get_extension(e) : "";
      std::transform(candidate.begin(), candidate.end(), candidate.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      reads = reads || (!candidate.empty() && candidate == extension);
    }
    if (!reads) {
      continue;
    }
    ModulePtr<ImportableBaseC> importer(static_cast<ImportableBaseC*>(registry.create_instance(desc->get_class_id())));
    if (importer == nullptr) {
      continue;
    }
    // load_failed() fills this during load_file(). It is cleared first so that a reason from an
    // earlier attempt is not reported for this one.
    import_failure_.clear();
    const fs::path relative = found->lexically_relative(fs::current_path(error));
    // A file below the working directory is stored relative to it: /work/art/a.png seen from /work
    // becomes art/a.png. A path that would start with ".." keeps the form in which it was found,
    // and so does one for which no relative path exists.
    const std::string stored = !relative.empty() && *relative.begin() != ".." ? relative.string() : found->string();
    // Loading may call request_file() on this session, so files that this one needs are added to
    // the list before it is.
    if (!importer->load_file(stored.c_str(), this)) {
      reason = korv::printable_text(found->string()) + ": " +
               (import_failure_.empty() ? std::string("the importer could not read it") : import_failure_);
      continue;
    }
    importer->initialize(INITIALIZE_REASON_START, document().get_device_list(), player_.get_time_base());
    FileListC* files = document().get_file_list();
    FileHandleC* handle = nullptr;
    ImportableBaseC* taken = importer.release();
    UndoRecorderC* previous = files->begin_change(&undo_);
    handle = files->add_file(taken, 0);
    files->set_undo(previous);
    if (handle == nullptr) {
      // The smart pointer has already given the importer up, so it has to be released by hand when
      // the list did not take it.
      taken->release();
      return "the file could not be added";
    }
    const fs::path project_folder = folder.empty() ? fs::current_path(error) : fs::absolute(folder, error);
    const fs::path in_project = fs::absolute(*found, error).lexically_relative(project_folder);
    // The writer gets the name relative to the project's folder and with forward slashes, which is
    // the form the saved text uses.
    writer_.name_new_file(handle, in_project.empty() ? found->string() : in_project.generic_string());
    if (added != nullptr) {
      *added = handle;
    }
    return {};
  }
  return reason;
}

std::string EditSessionC::add_file(const std::string& path, FileHandleC** added) {
  undo_.begin_record("Add file");
  std::string error = import_into_list(path, added);
  undo_.end_record();
  status_ = error.empty() ? "added " + korv::printable_text(path) : error;
  return error;
}

bool EditSessionC::remove_file(std::uint32_t index) {
  FileListC* files = document().get_file_list();
  if (index >= files->get_file_count()) {
    return false;
  }
  // The counting pass: a file that a parameter or another file uses stays, or the
  // document would refer to a file it no longer lists.
  files->count_references();
  SceneC& shown = scene();
  for (u32 l = 0; l < shown.get_layer_count(); ++l) {
    LayerC* layer = shown.get_layer(l);
    for (u32 e = 0; layer != nullptr && e < layer->get_effect_count(); ++e) {
      EffectBaseC* effect = layer->get_effect(e);
      for (std::int32_t g = 0; effect != nullptr && g < effect->get_gizmo_count(); ++g) {
        GizmoBaseC* gizmo = effect->get_gizmo(g);
        for (std::int32_t p = 0; gizmo != nullptr && p < gizmo->get_parameter_count(); ++p) {
          if (auto* file = dynamic_cast<FileParamC*>(gizmo->get_parameter(p))) {
            file->add_file_references();
          }
        }
      }
    }
  }
  if (const std::int32_t uses = files->get_file(index)->get_reference_count(); uses > 0) {
    status_ = "the file is in use (" + std::to_string(uses) + (uses == 1 ? " use" : " uses") +
              "): it stays";
    return false;
  }
  record_change(undo_, files, "Remove file", [&] { files->remove_file_at(index); });
  return true;
}

std::string EditSessionC::add_nested_scene(const std::string& name, FileHandleC** added) {
  if (name.empty()) {
    return "a nested scene needs a name";
  }
  ClassRegistryC& registry = player_.get_class_registry();
  ModulePtr<ImportableBaseC> importer;
  // The loop stops at the first class that yields an instance. The cast below then checks that it
  // really is a scene importer with a scene in it.
  for (std::int32_t i = 0; i < registry.get_class_count() && importer == nullptr; ++i) {
    PluginClass::ClassDescC* desc = registry.get_classdesc_at(static_cast<u32>(i));
    if (desc != nullptr && desc->get_class_type() == CLASS_TYPE_SCENE) {
      importer.reset(static_cast<ImportableBaseC*>(registry.create_instance(desc->get_class_id())));
    }
  }
  auto* nested = dynamic_cast<SceneImporterC*>(importer.get());
  if (nested == nullptr || nested->get_scene() == nullptr) {
    return "no nested scene class is loaded";
  }
  SceneC& inner = *nested->get_scene();
  SceneC& outer = scene();
  inner.set_name(name.c_str());
  // The nested scene starts with the size, tempo, length and time settings of the scene being
  // edited, so that times and positions mean the same in both. This happens before the undo record
  // opens, as the scene is not yet part of the document.
  inner.set_layout_size(outer.get_layout_width(), outer.get_layout_height());
  inner.set_tempo(outer.get_beats_per_minute(), outer.get_beat_subdivision());
  inner.set_length(outer.get_length());
  inner.set_time_settings(outer.get_time_setting_a(), outer.get_time_setting_b());
  FileListC* files = document().get_file_list();
  undo_.begin_record("Add nested scene");
  ImportableBaseC* taken = importer.release();
  UndoRecorderC* previous = files->begin_change(&undo_);
  FileHandleC* handle = files->add_file(taken, 0);
  files->set_undo(previous);
  undo_.end_record();
  if (handle == nullptr) {
    taken->release();
    return "the nested scene could not be added";
  }
  // A nested scene has no path on disk, so the writer is given the chosen name and the scene
  // itself.
  writer_.name_new_scene(handle, name, inner);
  if (added != nullptr) {
    *added = handle;
  }
  status_ = "added the nested scene " + korv::printable_text(name);
  return {};
}

bool EditSessionC::reload_file(std::uint32_t index) {
  FileListC* files = document().get_file_list();
  if (index >= files->get_file_count()) {
    return false;
  }
  undo_.begin_record("Reload file");
  UndoRecorderC* previous = files->begin_change(&undo_);
  // The session is passed as the host of the load: the importer may ask it for files, announce new
  // importers or report a failure.
  files->reload_file(index, this);
  files->set_undo(previous);
  undo_.end_record();
  return true;
}

// Called back by importers for files they depend on. A file already in the list is reused, so two
// users of one picture share a handle; otherwise it is imported, and null tells the importer that
// this failed.
FileHandleC* EditSessionC::request_file(const char* path, const SuperClassIdC& /*super_filter*/,
                                        const ClassIdentifierC& /*class_filter*/) {
  if (path == nullptr) {
    return nullptr;
  }
  if (FileHandleC* known = document().get_file_list()->find_file_by_name(path)) {
    return known;
  }
  FileHandleC* added = nullptr;
  return import_into_list(path, &added).empty() ? added : nullptr;
}

// Importers made during a load get the same start call as those the editor creates itself.
void EditSessionC::importer_created(ImportableBaseC* importable, std::int32_t /*kind*/) {
  if (importable != nullptr) {
    importable->initialize(INITIALIZE_REASON_START, document().get_device_list(), player_.get_time_base());
  }
}

void EditSessionC::load_failed(ImportableBaseC* /*importable*/, const char* reason) {
  // A null reason becomes an empty string, for which import_into_list() puts in a general message.
  import_failure_ = reason != nullptr ? reason : "";
}

bool EditSessionC::undo() {
  // An open drag is closed first, so that it is a finished step and the one taken back.
  end_drag();
  const bool done = undo_.undo();
  if (done) {
    // The step just undone is now the next one to redo, which is why its name comes from
    // redo_name(). redo() reads undo_name() for the same reason.
    status_ = "undid " + undo_.redo_name();
  }
  return done;
}

bool EditSessionC::redo() {
  end_drag();
  const bool done = undo_.redo();
  if (done) {
    status_ = "redid " + undo_.undo_name();
  }
  return done;
}

std::string EditSessionC::short_form_text() {
  if (project_build::is_dump_form(project_)) {
    // A project written in the dump form stays in it: the whole document as korv dump
    // --json prints it, every object's stored bytes with its values.
    JsonTreeC json;
    json.begin_object();
    write_document_json(json, document());
    json.end();
    return json.take().to_json();
  }
  return writer_.write(document()).dump(2) + "\n";
}

// Writes the text, builds it, then writes the document, and returns the first error. The document
// file is not touched when the build fails, and the saved mark is set only after both files are
// written.
std::string EditSessionC::save() {
  end_drag();
  const std::string text = short_form_text();
  const std::string project = project_path();
  std::string error;
  if (!korv::write_file_whole(project, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                              error)) {
    status_ = error;
    return error;
  }
  // The text is built again just as korv build would read it, so the document matches what was
  // saved. For an opened document the build serves as a check, and its bytes are replaced below.
  ProjectBuildC build = build_project_text(text, fs::path(project).parent_path().string(), project,
                                           player_.get_class_registry());
  if (!build.error.empty()) {
    status_ = build.error;
    return build.error;
  }
  // A document opened as it is keeps all it holds: what it is written from is the
  // edited document itself, not the text (which says less: no nested scenes, no TCB).
  if (!is_project_) {
    build.bytes = write_document_to_memory(document());
    if (build.bytes.empty()) {
      status_ = "the document could not be written";
      return status_;
    }
  }
  if (!korv::write_file_whole(document_path(), build.bytes, error)) {
    status_ = error;
    return error;
  }
  // Marks this point of the history as the saved state; undoing or adding steps moves away from
  // it.
  undo_.mark();
  changed_files_ = false;
  if (is_project_) {
    std::vector<std::string> inputs = build.inputs;
    inputs.insert(inputs.begin(), path_);
    // What we wrote ourselves is no change from outside: a new watch starts from the
    // files as they are now.
    watch_ = ProjectWatchC();
    watch_.watch(inputs);
  }
  status_ = "saved " + korv::printable_text(project) + " and " + korv::printable_text(document_path());
  return {};
}

// Meant to be called regularly; returns true only when a new production is in place. Only projects
// are reloaded, so an opened document is not replaced while it is edited.
bool EditSessionC::poll_outside_change() {
  // A drag in progress finishes first: its step refers to the production shown.
  if (!is_project_ || undo_.recording() || !watch_.changed()) {
    return false;
  }
  // Place and play state are read before the load, because after_load() switches to the new
  // timing.
  const std::int32_t at = playhead();
  const bool was_playing = playing();
  const std::string error = load(true);
  if (!error.empty()) {
    // The message is kept apart from the status line, which later actions overwrite, and is
    // cleared by the next reload that succeeds.
    reload_error_ = error;
    status_ = "reload failed: " + one_line(error);
    return false;
  }
  reload_error_.clear();
  preview_.reset();
  after_load();
  // seek() clamps to the new length: a playhead at 900 in a production now 500 ticks long lands on
  // 499.
  seek(at);
  // Toggles only if the reload changed the play state, so a paused editor stays paused and a
  // playing one goes on.
  if (was_playing != playing()) {
    toggle_play();
  }
  ++reloads_;
  status_ = "reloaded " + korv::printable_text(path_);
  return true;
}
