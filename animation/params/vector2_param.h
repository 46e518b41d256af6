// Vector2ParamC: a 2-component vector parameter (a layout position or size) with an
// optional per-component range and one editing step for all components.
#pragma once

#include "animation/math/vector2.h"
#include "animation/params/value_param.h"

struct Vector2ParamTraits {
  using Value = Vector2C;
  using Scalar = float;
  using Bound = const Vector2C&;
  static constexpr i32 kType = PARAM_TYPE_VECTOR2;
  static constexpr bool kRanged = true;
  static constexpr float kIncrement = 0.01f;
  static Vector2C initial() { return Vector2C(); }
  static float& channel(Vector2C& v, int i) { return i == 0 ? v.x : v.y; }
  static float channel(const Vector2C& v, int i) { return i == 0 ? v.x : v.y; }
  static void evaluate(ControllerC* controller, i32 time, Vector2C& value) {
    controller->get_vector2(value, time);
  }
};

class Vector2ParamC : public RangedParamC<Vector2ParamC, Vector2ParamTraits> {
 public:
  using RangedParamC::RangedParamC;

  Vector2ParamC* create() override;
  Vector2ParamC* create(RestorableC* origin) override;

 protected:
  ~Vector2ParamC() override = default;
};
