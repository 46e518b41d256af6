/*
 * Defines the border's parameters and caches their values for one point in time. The constructor
 * creates them in enum order but sets a separate order for saving; evaluate then copies the
 * current values into the public fields, which stay unchanged until the next call. Readers must
 * therefore call evaluate first and look at enabled before using the rest.
 */
#include "wzr/gizmos/border_gizmo.h"

#include <new>

#include "animation/params/color_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"

BorderGizmoC::BorderGizmoC(EffectBaseC* parent, i32 id) : ParamTableGizmoC(parent, id, "Border", 2) {
  const Vector2C none(0.0f, 0.0f);
  IntParamC* border =
      IntParamC::create_new(this, "Border", 0, BORDER, PARAM_STYLE_LABELS, true, 0, 1, 1);
  border->add_label(0, "Disabled");
  border->add_label(1, "Enabled");
  add(border, 0x5000);
  add(ColorParamC::create_new(this, "Color", ColorC(0.0f, 0.0f, 0.0f, 1.0f), COLOR,
                              PARAM_STYLE_COLOR, true),
      0x3000);
  add(IntParamC::create_new(this, "Size", 2, SIZE, PARAM_STYLE_NUMERIC, true, 0, 10000, 1), 0x7000);
  add(Vector2ParamC::create_new(this, "UL Shift", none, UL_SHIFT, PARAM_STYLE_NUMERIC, true, none,
                                none, 1.0f),
      0x8000);
  add(Vector2ParamC::create_new(this, "UR Shift", none, UR_SHIFT, PARAM_STYLE_NUMERIC, true, none,
                                none, 1.0f),
      0x8001);
  add(Vector2ParamC::create_new(this, "BR Shift", none, BR_SHIFT, PARAM_STYLE_NUMERIC, true, none,
                                none, 1.0f),
      0x8003);
  add(Vector2ParamC::create_new(this, "BL Shift", none, BL_SHIFT, PARAM_STYLE_NUMERIC, true, none,
                                none, 1.0f),
      0x8002);
  // The last two shifts swap places against the order of creation: BL (0x8002) is saved before BR
  // (0x8003), and "Border" (0x5000) still precedes "Color" (0x3000).
  set_save_order({0x5000, 0x3000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003});
}

BorderGizmoC* BorderGizmoC::create() { return new (std::nothrow) BorderGizmoC(nullptr, 0); }
BorderGizmoC* BorderGizmoC::create(RestorableC* origin) {
  return new (std::nothrow) BorderGizmoC(origin);
}

void BorderGizmoC::evaluate(i32 time) {
  param<IntParamC>(BORDER)->get_val(time, &enabled);
  // Leaves the other fields at their defaults or at the values of the last enabled evaluate, so
  // they may be out of date while enabled is 0.
  if (enabled == 0) {
    return;
  }
  param<ColorParamC>(COLOR)->get_val(time, color);
  param<IntParamC>(SIZE)->get_val(time, &size);
  param<Vector2ParamC>(UL_SHIFT)->get_val(time, ul_shift);
  param<Vector2ParamC>(UR_SHIFT)->get_val(time, ur_shift);
  param<Vector2ParamC>(BR_SHIFT)->get_val(time, br_shift);
  param<Vector2ParamC>(BL_SHIFT)->get_val(time, bl_shift);
}
