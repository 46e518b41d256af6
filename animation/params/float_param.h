// FloatParamC: a single float parameter with an optional range and an editing step.
#pragma once

#include "animation/params/value_param.h"

struct FloatParamTraits : ScalarChannels<float> {
  using Value = float;
  using Scalar = float;
  static constexpr i32 kType = PARAM_TYPE_FLOAT;
  static constexpr bool kRanged = true;
  static constexpr float kIncrement = 0.01f;
  static float initial() { return 0.0f; }
  static void evaluate(ControllerC* controller, i32 time, float& value) {
    controller->get_float(&value, time);
  }
};

class FloatParamC : public ValueParamC<FloatParamC, FloatParamTraits> {
 public:
  FloatParamC();
  explicit FloatParamC(RestorableC* origin);
  FloatParamC(GizmoBaseC* parent, const char* name, float value, i32 id, i32 style, bool animatable,
              float min, float max, float increment);

  static FloatParamC* create_new(GizmoBaseC* parent, const char* name, float value, i32 id,
                                 i32 style, bool animatable, float min, float max, float increment);

  FloatParamC* create() override;
  FloatParamC* create(RestorableC* origin) override;

  virtual void set_min_max(const float& min, const float& max);  // 37
  virtual float get_min();                                       // 38
  virtual float get_max();                                       // 39
  virtual u32 set_val(i32 time, const float& value);             // 40
  virtual void get_val(i32 time, float& value);                  // 41

 protected:
  ~FloatParamC() override = default;
};
