// Vector2ParamC: a 2-component vector parameter (a layout position or size) with an
// optional per-component range and one editing step for all components.
#pragma once

#include "animation/math/vector2.h"
#include "animation/params/value_param.h"

struct Vector2ParamTraits {
  using Value = Vector2C;
  using Scalar = float;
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

class Vector2ParamC : public ValueParamC<Vector2ParamC, Vector2ParamTraits> {
 public:
  Vector2ParamC();
  explicit Vector2ParamC(RestorableC* origin);
  Vector2ParamC(GizmoBaseC* parent, const char* name, const Vector2C& value, i32 id, i32 style,
                bool animatable, const Vector2C& min, const Vector2C& max, float increment);

  static Vector2ParamC* create_new(GizmoBaseC* parent, const char* name, const Vector2C& value,
                                   i32 id, i32 style, bool animatable, const Vector2C& min,
                                   const Vector2C& max, float increment);

  Vector2ParamC* create() override;
  Vector2ParamC* create(RestorableC* origin) override;

  virtual void set_min_max(const Vector2C& min, const Vector2C& max);  // 37
  virtual const Vector2C& get_min();                                   // 38
  virtual const Vector2C& get_max();                                   // 39
  virtual u32 set_val(i32 time, const Vector2C& value);                // 40
  virtual void get_val(i32 time, Vector2C& value);                     // 41

 protected:
  ~Vector2ParamC() override = default;
};
