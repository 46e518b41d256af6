// FloatParamC: a single float parameter with an optional range and an editing step.
#pragma once

#include "animation/params/value_param.h"

// Compile-time description with which RangedParamC is instantiated: value type, type number,
// starting value, step and the controller call that evaluates it.
struct FloatParamTraits : ScalarChannels<float> {
  using Value = float;
  using Scalar = float;
  using Bound = float;
  static constexpr i32 kType = PARAM_TYPE_FLOAT;
  static constexpr bool kRanged = true;
  static constexpr float kIncrement = 0.01f;
  static float initial() { return 0.0f; }
  // The result goes straight into value; get_float takes the destination first and the time
  // second.
  static void evaluate(ControllerC* controller, i32 time, float& value) {
    controller->get_float(&value, time);
  }
};

class FloatParamC : public RangedParamC<FloatParamC, FloatParamTraits> {
 public:
  using RangedParamC::RangedParamC;

  FloatParamC* create() override;
  FloatParamC* create(RestorableC* origin) override;

 protected:
  ~FloatParamC() override = default;
};
