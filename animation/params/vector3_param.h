// Vector3ParamC: a 3-component vector parameter (a 3D position, direction or scale)
// with an optional per-component range and one editing step for all components.
#pragma once

#include "animation/math/vector3.h"
#include "animation/params/value_param.h"

struct Vector3ParamTraits {
  using Value = Vector3C;
  using Scalar = float;
  using Bound = const Vector3C&;
  static constexpr i32 kType = PARAM_TYPE_VECTOR3;
  static constexpr bool kRanged = true;
  static constexpr float kIncrement = 0.01f;
  static Vector3C initial() { return Vector3C(); }
  static float& channel(Vector3C& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
  static float channel(const Vector3C& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
  static void evaluate(ControllerC* controller, i32 time, Vector3C& value) {
    controller->get_vector3(value, time);
  }
};

class Vector3ParamC : public RangedParamC<Vector3ParamC, Vector3ParamTraits> {
 public:
  using RangedParamC::RangedParamC;

  Vector3ParamC* create() override;
  Vector3ParamC* create(RestorableC* origin) override;

 protected:
  ~Vector3ParamC() override = default;
};
