// "Border" of the WZR Player effect: an optional quad drawn behind the scene, each
// corner pushed outward by the border size and moved by its own shift.
#pragma once

#include "animation/math/color.h"
#include "animation/math/vector2.h"
#include "wzr/gizmos/param_table_gizmo.h"

class BorderGizmoC : public ParamTableGizmoC {
 public:
  enum : i32 { BORDER = 0, COLOR = 1, SIZE = 2, UL_SHIFT = 3, UR_SHIFT = 4, BR_SHIFT = 5, BL_SHIFT = 6 };

  BorderGizmoC(EffectBaseC* parent, i32 id);
  explicit BorderGizmoC(RestorableC* origin) : ParamTableGizmoC(origin, 2) {}

  BorderGizmoC* create() override;
  BorderGizmoC* create(RestorableC* origin) override;

  // Caches the values at time; with the border disabled only "Border" is read.
  void evaluate(i32 time);

  // The cache of the last evaluate.
  i32 enabled = 0;
  ColorC color{0.0f, 0.0f, 0.0f, 1.0f};
  i32 size = 2;
  Vector2C ul_shift;
  Vector2C ur_shift;
  Vector2C br_shift;
  Vector2C bl_shift;

 protected:
  ~BorderGizmoC() override = default;
};
