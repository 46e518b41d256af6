// CAGizmoC: the custom attributes of one scene node, camera or light: an owned list
// of parameters of any type, named by the scene author ("speed", "color_on"...). The
// scene object owns its gizmo; the WZR Player effects that show the scene list it
// after their own gizmos so the attributes can be edited and animated, and the item
// kinds read their settings from it by name.
#pragma once

#include <string_view>

#include "animation/gizmos/gizmo_base.h"
#include "animation/object/sub_object.h"

class CAGizmoC : public GizmoBaseC {
 public:
  CAGizmoC();
  explicit CAGizmoC(RestorableC* origin);
  static CAGizmoC* create_new();

  CAGizmoC* create() override;
  CAGizmoC* create(RestorableC* origin) override;
  // Base copy, then each parameter copies the source's parameter at its index.
  void copy(RestorableC* source) override;
  // Base restore, then the source's parameters are shared index by index.
  void restore(RestorableC* source) override;
  // One chunk 0x2000 + id per parameter (type, name, style, the parameter's record),
  // then the gizmo record in chunk 0x1000.
  u32 save(ChunkSaverC* saver) override;
  // Appends the stored parameters in their stored order.
  u32 load(ChunkLoaderC* loader) override;
  i32 get_parameter_count() override;
  ParameterBaseC* get_parameter(i32 index) override;

  // 29: appends and takes ownership; null is ignored.
  virtual void add_parameter(ParameterBaseC* parameter);
  // 30: drops the entry without releasing it; out of range does nothing.
  virtual void remove_parameter(i32 index);

  // The index of the first parameter named name, ignoring case; -1 if none.
  i32 find_parameter(std::string_view name);

 protected:
  ~CAGizmoC() override;

 private:
  SubObjectList<ParameterBaseC> parameters_{*this};
};

// A new parameter of a stored attribute's type with the construction values of that
// type (animatable, not clamped), or null for a type number the table does not have.
ParameterBaseC* create_attribute_parameter(i32 type, GizmoBaseC* parent, const char* name, i32 id,
                                           i32 style);
