// The model of korv edit without its window: the production being edited (a PlayerC
// that plays it, so the preview draws with the player's own device), the playhead,
// the selection, every editing operation, undo and redo through the engine's recording,
// saving in the short form and reloading when the project changes outside. The
// interface (edit_window.h) only calls these; tests drive them directly.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/files/import_interface.h"
#include "animation/math/box2.h"
#include "animation/math/vector2.h"
#include "player/core/player.h"
#include "tools/korv/edit_short_form.h"
#include "tools/korv/edit_undo.h"
#include "tools/korv/edit_values.h"
#include "tools/korv/play_controls.h"
#include "tools/korv/project_watch.h"

class EffectBaseC;
class FileHandleC;
class LayerC;
class ParameterBaseC;
class RenderBufferC;
class ControllerC;

struct EditOptionsC {
  std::int32_t window_width = 1280;
  std::int32_t window_height = 720;
  bool offscreen = false;  // the window on SDL's offscreen driver (tests, benchmarks)
  bool with_sound = true;
  std::string module_folder;  // empty: korv's own folder
};

// Key interpolation kinds the editor offers (the short form's three).
enum class KeyKindC { linear, smooth, hold };

class EditSessionC : private ImportInterfaceC {
 public:
  EditSessionC();
  ~EditSessionC();
  EditSessionC(const EditSessionC&) = delete;
  EditSessionC& operator=(const EditSessionC&) = delete;

  // Opens a project text (.json, built as korv build builds it) or a document, starts
  // the window and its device. The reason when it cannot.
  std::string open(const std::string& path, const EditOptionsC& options);
  PlayerC& player() { return player_; }
  DocumentC& document() { return *player_.get_document(); }
  // The scene edited: the production's, or the nested scene chosen with edit_scene.
  // The timeline, the preview, the selection and every editing operation work on it.
  SceneC& scene();
  // The nested scenes ("Scene" files) of the file list, in its order.
  std::vector<FileHandleC*> nested_scenes();
  // Edits the nested scene of the handle, or the production's scene for null; false
  // for a handle that holds no nested scene. The selection starts again.
  bool edit_scene(FileHandleC* nested);
  // The nested scene edited, null for the production's (also once its file is gone).
  FileHandleC* edited_scene();
  const PlayTimingC& timing() const { return timing_; }
  const std::string& path() const { return path_; }
  bool is_project() const { return is_project_; }
  // The project text saved next to the document (for a document: DOC.json beside it).
  std::string project_path() const;
  std::string document_path() const;

  // The playhead (scene ticks), playing with the music or paused.
  std::int32_t playhead();
  void seek(std::int32_t ticks);
  void toggle_play();
  bool playing();
  // A key of korv play (' ', '<', '>', '[', ']', 'h', 'l' to loop the segment of the
  // top layer playing now and end the loop) or 'e' (End).
  void play_key(char key);
  const std::optional<LoopSpanC>& loop() const { return loop_; }

  // Draws the production at the playhead into the preview buffer (width x height
  // pixels); the OpenGL texture holding it, 0 when it could not draw.
  std::uint32_t draw_preview(std::int32_t width, std::int32_t height);

  // Selection. The effect's local time at the playhead, when the playhead is inside.
  LayerC* selected_layer();
  // Null once the effect is no longer in the scene (removed, or its adding undone).
  EffectBaseC* selected_effect();
  ParameterBaseC* selected_parameter();
  void select_layer(std::int32_t index);
  void select_effect(EffectBaseC* effect);
  void select_parameter(ParameterBaseC* parameter) { selected_parameter_ = parameter; }
  std::int32_t selected_layer_index() const { return selected_layer_; }
  // Scene time minus the offsets of the effect's layer and the effect.
  std::int32_t local_time(EffectBaseC* effect, std::int32_t scene_time);
  LayerC* layer_of(EffectBaseC* effect, std::int32_t* index = nullptr);
  // The topmost effect drawn at the playhead whose hit_test takes the layout point
  // (layers from the first, as drawn on top); selects it. Null when none.
  EffectBaseC* select_at(const Vector2C& point);

  // Editing. Each is one step of undo; false when it did nothing.
  bool set_value(ParameterBaseC* parameter, const EditValueC& value);
  // A key at the playhead with the value the parameter has there.
  bool set_key(ParameterBaseC* parameter);
  bool delete_key(ParameterBaseC* parameter, std::int32_t index);
  // Moves the key to a local time (snapped to beats when snap is true).
  bool move_key(ParameterBaseC* parameter, std::int32_t index, std::int32_t time, bool snap);
  bool set_key_kind(ParameterBaseC* parameter, std::int32_t index, KeyKindC kind);
  bool set_key_tcb(ParameterBaseC* parameter, std::int32_t index, float tension, float continuity,
                   float bias);
  // Keying on: every change of an animatable parameter sets a key at the playhead.
  void set_keying(bool on) { keying_ = on; }
  bool keying() const { return keying_; }
  // Dragging in the preview: the position (kind 1) by delta layout units, the scale
  // (kind 3) by factors. Each call is its own step unless inside begin_drag/end_drag.
  bool move_selected(const Vector2C& delta);
  bool scale_selected(const Vector2C& factors);
  void begin_drag(const char* name);
  void end_drag();
  std::optional<Box2C> selected_bbox();

  bool add_layer(const std::string& name);
  bool remove_layer(std::int32_t index);
  bool rename_layer(std::int32_t index, const std::string& name);
  bool rename_effect(EffectBaseC* effect, const std::string& name);
  // A new effect of the named class at the front of the selected layer (a new layer
  // when there is none), spanning the layer; selected.
  EffectBaseC* add_effect(const std::string& class_name);
  bool remove_effect(EffectBaseC* effect);
  // Segments: move keeps the length; trim sets from and to (layer or effect time).
  bool move_layer(std::int32_t index, std::int32_t delta);
  bool trim_layer(std::int32_t index, std::int32_t from, std::int32_t to);
  bool move_effect(EffectBaseC* effect, std::int32_t delta);
  bool trim_effect(EffectBaseC* effect, std::int32_t from, std::int32_t to);
  bool add_label(const std::string& name, std::int32_t time);
  bool remove_label(std::int32_t time);
  // Imports a file (a scene file, a picture; a path inside the project's folder) into
  // the file list; the reason when it cannot.
  std::string add_file(const std::string& path, FileHandleC** added = nullptr);
  bool remove_file(std::uint32_t index);
  // A new nested scene (a "Scene" file) of the production's size, tempo and length,
  // with no layers yet, for Scene Effects to draw; the reason when it cannot.
  std::string add_nested_scene(const std::string& name, FileHandleC** added = nullptr);
  // Reads the file of the handle at index again (the file list's reload_file).
  bool reload_file(std::uint32_t index);

  // The loaded classes of a type (CLASS_TYPE_EFFECT, ...), by name.
  std::vector<std::string> class_names(std::int32_t type);

  EditUndoC& undo_history() { return undo_; }
  bool undo();
  bool redo();
  bool has_unsaved_changes() const { return undo_.changes_since_mark() != 0 || changed_files_; }

  // Writes the project text in the short form and builds the document beside it,
  // both written whole. The reason when it could not.
  std::string save();
  // The project text save writes, as text.
  std::string short_form_text();

  // Looks at the project text and the files it imports; when they changed outside,
  // builds again and reloads at the same playhead (the history is forgotten). True when
  // it reloaded; reload_error() says why a rebuild failed.
  bool poll_outside_change();
  const std::string& reload_error() const { return reload_error_; }
  std::uint64_t reload_count() const { return reloads_; }

  // One line of what happened last (saved, an error), for the status bar.
  const std::string& status() const { return status_; }

 private:
  FileHandleC* request_file(const char* path, const SuperClassIdC& super_filter,
                            const ClassIdentifierC& class_filter) override;
  void importer_created(ImportableBaseC* importable, std::int32_t kind) override;
  void load_failed(ImportableBaseC* importable, const char* reason) override;

  std::string load(bool keep_playhead);
  void after_load();
  ParameterBaseC* default_param(std::int32_t kind);
  bool change_parameter(ParameterBaseC* parameter, const char* name,
                        const std::function<void()>& change);
  bool change_keys(ParameterBaseC* parameter, const char* name,
                   const std::function<void(ControllerC*)>& change);
  std::string import_into_list(const std::string& path, FileHandleC** added);
  void initialize_new(EffectBaseC* effect);
  std::int32_t snap_to_beat(std::int32_t ticks) const;

  PlayerC player_;
  EditOptionsC options_;
  std::vector<std::string> messages_;
  std::vector<char> music_;
  std::string path_;
  bool is_project_ = false;
  project_build::Json project_;
  ShortFormWriterC writer_;
  // Per entry of the project text's "files", the file it made (the last build's).
  std::vector<std::int32_t> file_positions_;
  FileHandleC* edited_scene_ = nullptr;
  // Its place in the file list, so a reload edits the same nested scene.
  std::int32_t edited_scene_index_ = -1;
  ProjectWatchC watch_;
  EditUndoC undo_;
  PlayTimingC timing_;
  bool started_ = false;
  ModulePtr<RenderBufferC> preview_;
  std::int32_t preview_width_ = 0;
  std::int32_t preview_height_ = 0;
  std::int32_t selected_layer_ = -1;
  EffectBaseC* selected_effect_ = nullptr;
  ParameterBaseC* selected_parameter_ = nullptr;
  bool keying_ = false;
  std::optional<LoopSpanC> loop_;
  bool dragging_ = false;
  bool changed_files_ = false;
  std::string import_failure_;
  std::string reload_error_;
  std::uint64_t reloads_ = 0;
  std::string status_;
};
