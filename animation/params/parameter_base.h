// ParameterBaseC: one named, typed, optionally animated value of an effect. Gizmos
// hold parameters, effects read them every frame with the typed get_val of each
// concrete type, and the editing side sets values, ranges and labels. An animatable
// parameter owns a ControllerC whose keys replace the static value while the
// parameter is marked animated.
#pragma once

#include <cstdint>
#include <string>

#include "animation/object/module_object.h"
#include "animation/object/sub_object.h"

class ControllerC;
class GizmoBaseC;

using i32 = std::int32_t;

// Parameter flags.
inline constexpr u32 PARAM_FLAG_CONSTRUCTED = 0x80;  // set by every constructor
inline constexpr u32 PARAM_FLAG_ANIMATED = 0x100;    // values come from the controller's keys
inline constexpr u32 PARAM_FLAG_ANIMATABLE = 0x200;
inline constexpr u32 PARAM_FLAG_CLAMPED = 0x400;  // the type's min/max range applies
inline constexpr u32 PARAM_FLAG_FILE = 0x800;     // set by every file parameter

// Parameter type numbers returned by get_type.
inline constexpr i32 PARAM_TYPE_INT = 1;
inline constexpr i32 PARAM_TYPE_FLOAT = 2;
inline constexpr i32 PARAM_TYPE_VECTOR2 = 3;
inline constexpr i32 PARAM_TYPE_VECTOR3 = 4;
inline constexpr i32 PARAM_TYPE_COLOR = 5;
inline constexpr i32 PARAM_TYPE_TEXT = 6;
inline constexpr i32 PARAM_TYPE_FILE = 7;

// Editor presentation hints stored in the style field (never interpreted here).
inline constexpr i32 PARAM_STYLE_NUMERIC = 1;
inline constexpr i32 PARAM_STYLE_LABELS = 2;
inline constexpr i32 PARAM_STYLE_FILE = 8;
inline constexpr i32 PARAM_STYLE_COLOR = 16;
inline constexpr i32 PARAM_STYLE_SCALE = 0x20;
inline constexpr i32 PARAM_STYLE_POSITION = 0x80;

// Chunk ids of the stored parameter records.
inline constexpr u32 PARAM_CHUNK_BASE = 0x1000;
inline constexpr u32 PARAM_CHUNK_INT = 0x2000;
inline constexpr u32 PARAM_CHUNK_INT_LABEL = 0x2001;
inline constexpr u32 PARAM_CHUNK_FLOAT = 0x3000;
inline constexpr u32 PARAM_CHUNK_VECTOR2 = 0x4000;
inline constexpr u32 PARAM_CHUNK_VECTOR3 = 0x5000;
inline constexpr u32 PARAM_CHUNK_COLOR = 0x6000;
inline constexpr u32 PARAM_CHUNK_TEXT = 0x7000;
inline constexpr u32 PARAM_CHUNK_FILE = 0x8000;
inline constexpr u32 PARAM_CHUNK_FILE_TIME = 0x8001;
inline constexpr u32 PARAM_CHUNK_FILE_KEYS = 0x8002;
inline constexpr u32 PARAM_CHUNK_VERSION = 1;

class ParameterBaseC : public RestorableC {
 public:
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // The flags and the aux value, 8 bytes without a chunk header; the concrete types
  // wrap them in their 0x1000 chunk.
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual void set_flags(u32 flags);
  virtual void add_flags(u32 flags);
  virtual void remove_flags(u32 flags);
  virtual void toggle_flags(u32 flags);
  virtual u32 get_flags();
  virtual void set_aux_value(i32 value);
  virtual i32 get_aux_value();
  virtual i32 get_type() = 0;
  virtual void set_name(const char* name);
  virtual const char* get_name();
  // Replaces the pointer only; the parameter owns the new controller from now on and
  // the caller keeps whatever it replaced (snapshots may still share the old one).
  virtual void set_controller(ControllerC* controller);
  virtual ControllerC* get_controller();
  virtual void set_increment(float increment);
  virtual float get_increment();
  virtual bool get_min_max(float* min, float* max);
  virtual void set_id(i32 id);
  virtual i32 get_id();
  virtual void set_style(i32 style);
  virtual i32 get_style();
  virtual void set_parent(GizmoBaseC* parent);
  virtual GizmoBaseC* get_parent();

  bool is_animated() const { return (flags_ & PARAM_FLAG_ANIMATED) != 0; }
  bool is_clamped() const { return (flags_ & PARAM_FLAG_CLAMPED) != 0; }

 protected:
  ParameterBaseC();
  explicit ParameterBaseC(RestorableC* origin);
  ParameterBaseC(GizmoBaseC* parent, const char* name, i32 id, i32 style, bool animatable);
  ~ParameterBaseC() override;

  // Creates the owned controller of the given value type (not for restore data).
  void create_controller(i32 controller_type);
  // True when the controller exists and holds at least one key: only then do values
  // come from it.
  bool has_keys();
  // The parent's update_notify result for (id, time), or 0 without a parent.
  u32 notify_parent(i32 time);
  // Writes value into the key at time, creating the key when there is none, under this
  // parameter's undo recorder; channels past the type's own are 0.
  void write_key_value(i32 time, const float value[4]);

  // Writes the 0x1000 chunk: flags, aux value and, when with_controller is set, the
  // controller's own chunks.
  u32 save_base_chunk(ChunkSaverC* saver, bool with_controller);
  // Reads the controller's chunks into the owned controller and checks that what was
  // read fits this parameter (controller type, channel count, key classes). A second
  // controller record in one load, or one that does not fit, is a damaged record.
  u32 load_controller(ChunkLoaderC* loader, i32 controller_type, bool& already_loaded);

  // A float truncated toward zero, NaN as 0 and values beyond the i32 range held at
  // its ends (the plain conversion of those is undefined).
  static i32 truncate_to_int(float value);

  // Ends a load loop: 1 (no more chunks) is the normal end.
  static u32 load_result(u32 loop_result) {
    return loop_result == CHUNK_END ? CHUNK_OK : loop_result;
  }

  SubObject<ControllerC> controller_{*this};

 private:
  void copy_base_fields(ParameterBaseC* source);

  i32 id_ = 0;
  i32 style_ = 0;
  u32 flags_ = PARAM_FLAG_CONSTRUCTED;
  i32 aux_value_ = 60;
  std::string name_;
  GizmoBaseC* parent_ = nullptr;
};
