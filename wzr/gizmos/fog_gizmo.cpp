/*
 * Builds the fog parameter table once and answers each getter by reading the animated value at the
 * asked time, with no cache in between. The getters reach a parameter through param(), which looks
 * it up by table position and casts it unchecked, so the constructor has to add the parameters in
 * the order of the enum ids. The chunk id given to add() only ties a parameter to its saved
 * record.
 */
#include "wzr/gizmos/fog_gizmo.h"

#include <new>

#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"

namespace {

// The numbers OpenGL itself fixes for these modes; no OpenGL header is included here.
constexpr std::int32_t kGlLinear = 0x2601;
constexpr std::int32_t kGlExp = 0x0800;
constexpr std::int32_t kGlExp2 = 0x0801;

}  // namespace

FogGizmoC::FogGizmoC(EffectBaseC* parent, i32 id) : ParamTableGizmoC(parent, id, "Fog", 1) {
  IntParamC* mode = IntParamC::create_new(this, "Mode", 0, MODE, PARAM_STYLE_LABELS, true, 0, 3, 1);
  mode->add_label(0, "Disabled");
  mode->add_label(1, "GL_LINEAR");
  mode->add_label(2, "GL_EXP");
  mode->add_label(3, "GL_EXP2");
  add(mode, 0x2000);
  add(ColorParamC::create_new(this, "Color", ColorC(1.0f, 1.0f, 1.0f, 1.0f), COLOR,
                              PARAM_STYLE_COLOR, true),
      0x3000);
  add(FloatParamC::create_new(this, "Density", 0.05f, DENSITY, PARAM_STYLE_NUMERIC, true, 0.0f,
                              0.0f, 0.01f),
      0x4000);
  add(FloatParamC::create_new(this, "Start", 100.0f, START, PARAM_STYLE_NUMERIC, true, 0.0f, 0.0f,
                              0.01f),
      0x5000);
  add(FloatParamC::create_new(this, "End", 1000.0f, END, PARAM_STYLE_NUMERIC, true, 0.0f, 0.0f,
                              0.01f),
      0x6000);
}

// A failed allocation of the object gives null instead of throwing.
FogGizmoC* FogGizmoC::create() { return new (std::nothrow) FogGizmoC(nullptr, 0); }
// Adds no parameters of its own; restore() fills the table from a source.
FogGizmoC* FogGizmoC::create(RestorableC* origin) { return new (std::nothrow) FogGizmoC(origin); }

// "Mode" holds a label number, which OpenGL does not know, so it is translated: 2 ("GL_EXP") comes
// back as 0x0800.
std::int32_t FogGizmoC::get_FogMode(i32 time) {
  i32 mode = 0;
  param<IntParamC>(MODE)->get_val(time, &mode);
  switch (mode) {
    case 1:
      return kGlLinear;
    case 2:
      return kGlExp;
    case 3:
      return kGlExp2;
    default:
      return mode;
  }
}

float FogGizmoC::get_FogDensity(i32 time) {
  float value = 0.0f;
  param<FloatParamC>(DENSITY)->get_val(time, value);
  return value;
}

float FogGizmoC::get_FogStart(i32 time) {
  float value = 0.0f;
  param<FloatParamC>(START)->get_val(time, value);
  return value;
}

float FogGizmoC::get_FogEnd(i32 time) {
  float value = 0.0f;
  param<FloatParamC>(END)->get_val(time, value);
  return value;
}

ColorC FogGizmoC::get_FogColor(i32 time) {
  ColorC value;
  param<ColorParamC>(COLOR)->get_val(time, value);
  return value;
}
