// ParamListGizmoC: a ready-made gizmo that simply holds an owned list of parameters.
// Effects that need no gizmo logic of their own (the built-in scene effect's
// "Transform" and "Attributes") build their gizmos from it.
#pragma once

#include "animation/gizmos/gizmo_base.h"
#include "animation/object/sub_object.h"

inline constexpr u32 GIZMO_CHUNK_BASE = 0x1000;
// A parameter's chunk id is this plus the parameter's id.
inline constexpr u32 GIZMO_CHUNK_PARAMETER = 0x2000;

class ParamListGizmoC : public GizmoBaseC {
 public:
  ParamListGizmoC();
  explicit ParamListGizmoC(RestorableC* origin);
  ParamListGizmoC(EffectBaseC* parent, const char* name, i32 id);

  static ParamListGizmoC* create_new(EffectBaseC* parent, const char* name, i32 id);

  ParamListGizmoC* create() override;
  ParamListGizmoC* create(RestorableC* origin) override;
  // Replaces the list by duplicates of the source's parameters (the old ones are
  // released); the duplicates report to this gizmo.
  void copy(RestorableC* source) override;
  // Shares the source's parameters.
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  // Ends with the reader's own end code, 1; callers take 0 and 1 as success. A
  // parameter whose record has another type number keeps its defaults.
  u32 load(ChunkLoaderC* loader) override;

  i32 get_parameter_count() override;
  ParameterBaseC* get_parameter(i32 index) override;

  // Appends and takes ownership; null is ignored.
  virtual void add_parameter(ParameterBaseC* parameter);  // 29
  // Drops the entry without releasing it: the caller owns it from then on. An index
  // out of range does nothing.
  virtual void remove_parameter(i32 index);  // 30
  // The first parameter with that id, or null.
  virtual ParameterBaseC* find_parameter(i32 id);  // 31

 protected:
  ~ParamListGizmoC() override;

 private:
  SubObjectList<ParameterBaseC> parameters_{*this};
};
