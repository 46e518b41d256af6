// Vector3ParamC: a 3-component vector parameter (a 3D position, direction or scale)
// with an optional per-component range and one editing step for all components.
#pragma once

#include "animation/math/vector3.h"
#include "animation/params/value_param.h"

struct Vector3ParamTraits {
  using Value = Vector3C;
  using Scalar = float;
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

class Vector3ParamC : public ValueParamC<Vector3ParamC, Vector3ParamTraits> {
 public:
  Vector3ParamC();
  explicit Vector3ParamC(RestorableC* origin);
  Vector3ParamC(GizmoBaseC* parent, const char* name, const Vector3C& value, i32 id, i32 style,
                bool animatable, const Vector3C& min, const Vector3C& max, float increment);

  static Vector3ParamC* create_new(GizmoBaseC* parent, const char* name, const Vector3C& value,
                                   i32 id, i32 style, bool animatable, const Vector3C& min,
                                   const Vector3C& max, float increment);

  Vector3ParamC* create() override;
  Vector3ParamC* create(RestorableC* origin) override;

  virtual void set_min_max(const Vector3C& min, const Vector3C& max);  // 37
  virtual const Vector3C& get_min();                                   // 38
  virtual const Vector3C& get_max();                                   // 39
  virtual u32 set_val(i32 time, const Vector3C& value);                // 40
  virtual void get_val(i32 time, Vector3C& value);                     // 41

 protected:
  ~Vector3ParamC() override = default;
};
