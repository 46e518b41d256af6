// GizmoBaseC: a named group of an effect's parameters ("Transform", "Attributes"...).
// Derived gizmos own their parameters; a parameter whose value changes calls its
// gizmo's update_notify, which passes the change on to the owning effect.
#pragma once

#include <cstdint>
#include <string>

#include "animation/object/module_object.h"

class EffectBaseC;
class ParameterBaseC;

using i32 = std::int32_t;

inline constexpr u32 GIZMO_DEFAULT_FLAGS = 0x40;

class GizmoBaseC : public RestorableC {
 public:
  // copy keeps this gizmo's parent; restore takes the source's.
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  // Name (at most 255 characters) and flags, without a chunk header; derived gizmos
  // wrap them in their own chunk.
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual const char* get_name();           // 16
  virtual void set_name(const char* name);  // 17
  virtual i32 get_parameter_count() = 0;    // 18
  // Null for an index the gizmo does not have.
  virtual ParameterBaseC* get_parameter(i32 index) = 0;  // 19
  // Called by a parameter after its value changed.
  virtual u32 update_notify(i32 param_id, i32 time);  // 20
  virtual i32 get_id();                               // 21
  virtual void set_id(i32 id);                        // 22
  virtual EffectBaseC* get_parent();                  // 23
  virtual void set_flags(u32 flags);                  // 24
  virtual void add_flags(u32 flags);                  // 25
  virtual void remove_flags(u32 flags);               // 26
  virtual void toggle_flags(u32 flags);               // 27
  virtual u32 get_flags();                            // 28

 protected:
  GizmoBaseC() = default;
  explicit GizmoBaseC(RestorableC* origin) : RestorableC(origin) {}
  GizmoBaseC(EffectBaseC* parent, i32 id) : id_(id), parent_(parent) {}
  ~GizmoBaseC() override = default;

 private:
  void copy_fields(GizmoBaseC* source);

  std::string name_;
  u32 flags_ = GIZMO_DEFAULT_FLAGS;
  i32 id_ = 0;
  EffectBaseC* parent_ = nullptr;
};
