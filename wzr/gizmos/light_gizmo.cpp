/*
 * Keeps a light's animated parameters and copies their values at one time into public fields,
 * which are read after evaluate(). The effect behind parent_effect_ is borrowed: the base is built
 * with a null parent, and set_parent_effect() or restore() supplies the pointer through which
 * update_notify() reports changes. The pointer must be cleared or replaced before that effect is
 * destroyed.
 */
#include "wzr/gizmos/light_gizmo.h"

#include <new>

#include "animation/effects/effect_base.h"
#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"

LightGizmoC::LightGizmoC() : ParamTableGizmoC(nullptr, 0, "Light", 1) {
  IntParamC* enabled_param =
      IntParamC::create_new(this, "Enabled", 1, ENABLED, PARAM_STYLE_LABELS, true, 0, 1, 1);
  enabled_param->add_label(0, "False");
  enabled_param->add_label(1, "True");
  // First in the table although its chunk id is above those of the colours: the table follows the
  // enum, and with no save order set the file follows the table.
  add(enabled_param, 0x3000);
  const ColorC white(1.0f, 1.0f, 1.0f, 1.0f);
  add(ColorParamC::create_new(this, "Diffuse", white, DIFFUSE, PARAM_STYLE_COLOR, true), 0x2001);
  add(ColorParamC::create_new(this, "Specular", white, SPECULAR, PARAM_STYLE_COLOR, true), 0x2002);
  struct FloatRow {
    const char* name;
    float value;
    i32 id;
    u32 chunk;
  };
  // In the usual 1 / (constant + linear * d + quadratic * d * d) these defaults give 1 at any
  // distance d, so a new light does not fade.
  const FloatRow rows[] = {{"Intensity", 1.0f, INTENSITY, 0x4000},
                           {"Constant Attenuation", 1.0f, CONSTANT_ATTENUATION, 0x5000},
                           {"Linear Attenuation", 0.0f, LINEAR_ATTENUATION, 0x6000},
                           {"Quadratic Attenuation", 0.0f, QUADRATIC_ATTENUATION, 0x7000}};
  for (const FloatRow& row : rows) {
    add(FloatParamC::create_new(this, row.name, row.value, row.id, PARAM_STYLE_NUMERIC, true,
                                -10000.0f, 10000.0f, 0.01f),
        row.chunk);
  }
}

LightGizmoC* LightGizmoC::create() { return new (std::nothrow) LightGizmoC(); }
LightGizmoC* LightGizmoC::create(RestorableC* origin) {
  return new (std::nothrow) LightGizmoC(origin);
}

void LightGizmoC::restore(RestorableC* source) {
  ParamTableGizmoC::restore(source);
  if (auto* gizmo = dynamic_cast<LightGizmoC*>(source)) {
    // The cached values are not taken over; they stay as they were until the next evaluate().
    parent_effect_ = gizmo->parent_effect_;
  }
}

u32 LightGizmoC::update_notify(i32 param_id, i32 time) {
  return parent_effect_ != nullptr ? parent_effect_->update_notify(get_id(), param_id, time) : 0;
}

EffectBaseC* LightGizmoC::get_parent() { return parent_effect_; }

void LightGizmoC::evaluate(i32 time) {
  param<IntParamC>(ENABLED)->get_val(time, &enabled);
  // Only the low byte decides: 1 is on, while 256 counts as off.
  if ((enabled & 0xFF) == 0) {
    return;
  }
  param<ColorParamC>(DIFFUSE)->get_val(time, diffuse);
  param<ColorParamC>(SPECULAR)->get_val(time, specular);
  param<FloatParamC>(INTENSITY)->get_val(time, intensity);
  param<FloatParamC>(CONSTANT_ATTENUATION)->get_val(time, constant_attenuation);
  param<FloatParamC>(LINEAR_ATTENUATION)->get_val(time, linear_attenuation);
  param<FloatParamC>(QUADRATIC_ATTENUATION)->get_val(time, quadratic_attenuation);
}
