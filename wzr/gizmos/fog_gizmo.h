// "Fog" of the WZR Player effect: OpenGL fog (mode, colour, density, start and end)
// that the effect switches on before it draws its scene.
#pragma once

#include <cstdint>

#include "animation/math/color.h"
#include "wzr/gizmos/param_table_gizmo.h"

class FogGizmoC : public ParamTableGizmoC {
 public:
  enum : i32 { MODE = 0, COLOR = 1, DENSITY = 2, START = 3, END = 4 };

  FogGizmoC(EffectBaseC* parent, i32 id);
  explicit FogGizmoC(RestorableC* origin) : ParamTableGizmoC(origin, 1) {}

  FogGizmoC* create() override;
  FogGizmoC* create(RestorableC* origin) override;

  // The OpenGL fog mode: "Mode" 1, 2, 3 give GL_LINEAR, GL_EXP, GL_EXP2; any other
  // value is passed on as it is (0 switches fog off).
  std::int32_t get_FogMode(i32 time);
  float get_FogDensity(i32 time);
  float get_FogStart(i32 time);
  float get_FogEnd(i32 time);
  ColorC get_FogColor(i32 time);

 protected:
  ~FogGizmoC() override = default;
};
