// "Transform" of the WZR Player effect: where its rectangle sits in the layout and how
// it is scaled (scale first, then the position as a translation).
#pragma once

#include "animation/math/vector2.h"
#include "animation/params/vector2_param.h"
#include "wzr/gizmos/param_table_gizmo.h"

class TransformGizmoC : public ParamTableGizmoC {
 public:
  enum : i32 { POSITION = 0, SCALE = 1 };

  TransformGizmoC(EffectBaseC* parent, i32 id);
  explicit TransformGizmoC(RestorableC* origin) : ParamTableGizmoC(origin, 1) {}

  TransformGizmoC* create() override;
  TransformGizmoC* create(RestorableC* origin) override;

  Vector2C get_pos(i32 time);
  Vector2C get_scale(i32 time);
  Vector2ParamC* get_position_param() { return param<Vector2ParamC>(POSITION); }
  Vector2ParamC* get_scale_param() { return param<Vector2ParamC>(SCALE); }

 protected:
  ~TransformGizmoC() override = default;
};
