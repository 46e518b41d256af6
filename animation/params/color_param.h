// ColorParamC: an RGBA colour parameter; every channel is kept in [0, 1].
#pragma once

#include "animation/math/color.h"
#include "animation/params/value_param.h"

// Describes a colour to the ValueParamC template: its types, starting value, channel access,
// clamping and the controller call that evaluates it.
struct ColorParamTraits {
  using Value = ColorC;
  using Scalar = float;
  static constexpr i32 kType = PARAM_TYPE_COLOR;
  static constexpr bool kRanged = false;
  static constexpr float kIncrement = 0.0f;  // unranged: the step is always 1/256
  // A new colour starts as opaque black.
  static ColorC initial() { return ColorC(0.0f, 0.0f, 0.0f, 1.0f); }
  // Returns a reference so that a channel can be changed in place. Indexes 0 to 2 select r, g and
  // b, and any other index selects a.
  static float& channel(ColorC& c, int i) { return i == 0 ? c.r : (i == 1 ? c.g : (i == 2 ? c.b : c.a)); }
  static float channel(const ColorC& c, int i) {
    return i == 0 ? c.r : (i == 1 ? c.g : (i == 2 ? c.b : c.a));
  }
  // 1.25 becomes 1 and -0.2 becomes 0; a NaN fails both tests and comes back as it is.
  static float clamp_channel(float value) {
    if (value < 0.0f) {
      value = 0.0f;
    }
    if (value > 1.0f) {
      value = 1.0f;
    }
    return value;
  }
  // The controller must not be null, as it is used without a check.
  static void evaluate(ControllerC* controller, i32 time, ColorC& value) {
    controller->get_color(value, time);
  }
};

class ColorParamC : public ValueParamC<ColorParamC, ColorParamTraits> {
 public:
  ColorParamC();
  explicit ColorParamC(RestorableC* origin);
  ColorParamC(GizmoBaseC* parent, const char* name, const ColorC& value, i32 id, i32 style,
              bool animatable);

  static ColorParamC* create_new(GizmoBaseC* parent, const char* name, const ColorC& value, i32 id,
                                 i32 style, bool animatable);

  ColorParamC* create() override;
  ColorParamC* create(RestorableC* origin) override;

  virtual u32 set_val(i32 time, const ColorC& value);  // 37
  virtual void get_val(i32 time, ColorC& value);       // 38

 protected:
  ~ColorParamC() override = default;
};
