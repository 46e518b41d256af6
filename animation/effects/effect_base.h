// EffectBaseC: the base of every effect class of the player and of the plug-in
// modules. The engine loads effects, runs initialize once, and calls eval_state every
// frame while the effect's time segment is active; editing and layout tools use the
// remaining operations. An effect owns its time segment and its gizmos (fields of the
// derived class, numbered from 0).
#pragma once

#include <cstdint>
#include <string>

#include "animation/chunk/chunk_records.h"
#include "animation/math/box2.h"
#include "animation/math/matrix2.h"
#include "animation/object/module_object.h"
#include "animation/object/sub_object.h"
#include "animation/plugin/class_id.h"

class DeviceListC;
class FileHandleC;
class GizmoBaseC;
class LayerC;
class ParameterBaseC;
class TimeBaseC;
class TimeSegmentC;

using i32 = std::int32_t;

inline constexpr u32 EFFECT_DEFAULT_FLAGS = 0x24;

// Kinds of get_default_param.
inline constexpr i32 DEFAULT_PARAM_POSITION = 1;
inline constexpr i32 DEFAULT_PARAM_SCALE = 3;

// Reason of the initialize pass the player runs before playback.
inline constexpr u32 INITIALIZE_REASON_START = 1;

class EffectBaseC : public RestorableC {
 public:
  // copy gives this effect an equal time segment of its own; restore shares the
  // source's.
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // Name (at most 255 characters), flags and the time segment's chunks, without a
  // chunk header; derived effects wrap them in their own chunk.
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual void set_name(const char* name);  // 16
  virtual const char* get_name();           // 17
  virtual i32 get_gizmo_count() = 0;        // 18
  // Null for an index the effect does not have.
  virtual GizmoBaseC* get_gizmo(i32 index) = 0;                    // 19
  virtual void set_flags(u32 flags);                               // 20
  virtual void add_flags(u32 flags);                               // 21
  virtual void remove_flags(u32 flags);                            // 22
  virtual void toggle_flags(u32 flags);                            // 23
  virtual u32 get_flags();                                         // 24
  virtual TimeSegmentC* get_time_segment();                        // 25
  virtual SuperClassIdC get_super_class_id();                      // 26
  virtual ClassIdentifierC get_class_id() = 0;                     // 27
  virtual const char* get_class_name() = 0;                        // 28
  virtual void set_default_file(i32 time, FileHandleC* file) = 0;  // 29
  // Null for kinds the effect does not have.
  virtual ParameterBaseC* get_default_param(i32 kind) = 0;  // 30
  // Called by a gizmo after one of its parameters changed.
  virtual u32 update_notify(i32 gizmo_id, i32 param_id, i32 time);                             // 31
  virtual bool hit_test(const Vector2C& point) = 0;                                            // 32
  virtual void initialize(u32 reason, DeviceListC* device_list, TimeBaseC* time_context) = 0;  // 33
  virtual void eval_state(i32 time, DeviceListC* device_list, TimeBaseC* time_context) = 0;    // 34
  virtual Box2C get_bbox() = 0;                                                                // 35
  virtual const Matrix2C& get_transform_matrix() = 0;                                          // 36

  // A value an editing host keeps with the effect; copied, never saved.
  i32 get_extra_value() const { return extra_value_; }
  void set_extra_value(i32 value) { extra_value_ = value; }

  // The layer that holds the effect, set by the layer when it takes the effect; null
  // for an effect outside any layer. Not owned, not copied, not saved.
  LayerC* get_layer() const { return layer_; }
  void set_layer(LayerC* layer) { layer_ = layer; }

 protected:
  // Creates the owned time segment.
  EffectBaseC();
  // Restore data: shares the origin's time segment once restored.
  explicit EffectBaseC(RestorableC* origin);
  ~EffectBaseC() override;

 private:
  void copy_fields(EffectBaseC* source);

  std::string name_;
  u32 flags_ = EFFECT_DEFAULT_FLAGS;
  SubObject<TimeSegmentC> time_segment_{*this};
  i32 extra_value_ = 0;
  LayerC* layer_ = nullptr;
};

// The loop an effect reads its own records with: a record the effect finds damaged
// (a gizmo with a repeated parameter, say) is skipped and the effect reads on, so only
// what was damaged is lost; the first failure is returned once every record was read,
// for the layer to report.
template <typename Handler>
u32 read_effect_records(ChunkLoaderC* loader, Handler&& handler) {
  return read_chunk_records(loader, "Load Effect", DamagedRecord::skip, handler);
}

