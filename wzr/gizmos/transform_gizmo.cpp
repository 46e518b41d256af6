/*
 * Sets up the table's two vector parameters, Position starting at (0, 0) and Scale at (1, 1), and
 * reads them at a given time. The constructor adds both under their enum ids, which the getters
 * later use to find them.
 */
#include "wzr/gizmos/transform_gizmo.h"

#include <new>

#include "animation/params/vector2_param.h"

TransformGizmoC::TransformGizmoC(EffectBaseC* parent, i32 id)
    : ParamTableGizmoC(parent, id, "Transform", 1) {
  const Vector2C none(0.0f, 0.0f);
  add(Vector2ParamC::create_new(this, "Position", Vector2C(0.0f, 0.0f), POSITION,
                                PARAM_STYLE_POSITION | PARAM_STYLE_NUMERIC, true, none, none, 0.1f),
      0x2000);
  add(Vector2ParamC::create_new(this, "Scale", Vector2C(1.0f, 1.0f), SCALE,
                                PARAM_STYLE_SCALE | PARAM_STYLE_NUMERIC, true, none, none, 0.01f),
      0x3000);
}

// Both create overloads return null when memory runs out, because the allocation does not throw.
TransformGizmoC* TransformGizmoC::create() { return new (std::nothrow) TransformGizmoC(nullptr, 0); }
TransformGizmoC* TransformGizmoC::create(RestorableC* origin) {
  return new (std::nothrow) TransformGizmoC(origin);
}

Vector2C TransformGizmoC::get_pos(i32 time) {
  Vector2C value;
  get_position_param()->get_val(time, value);
  return value;
}

Vector2C TransformGizmoC::get_scale(i32 time) {
  Vector2C value;
  get_scale_param()->get_val(time, value);
  return value;
}
