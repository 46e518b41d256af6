#include "animation/params/float_param.h"

FloatParamC::FloatParamC() = default;

FloatParamC::FloatParamC(RestorableC* origin) : ValueParamC(origin) {}

FloatParamC::FloatParamC(GizmoBaseC* parent, const char* name, float value, i32 id, i32 style,
                         bool animatable, float min, float max, float increment)
    : ValueParamC(parent, name, value, id, style, animatable, min, max, increment) {}

FloatParamC* FloatParamC::create_new(GizmoBaseC* parent, const char* name, float value, i32 id,
                                     i32 style, bool animatable, float min, float max,
                                     float increment) {
  return new (std::nothrow)
      FloatParamC(parent, name, value, id, style, animatable, min, max, increment);
}

FloatParamC* FloatParamC::create() { return new (std::nothrow) FloatParamC(); }

FloatParamC* FloatParamC::create(RestorableC* origin) {
  return new (std::nothrow) FloatParamC(origin);
}

void FloatParamC::set_min_max(const float& min, const float& max) { set_range(min, max); }
float FloatParamC::get_min() { return min_; }
float FloatParamC::get_max() { return max_; }
u32 FloatParamC::set_val(i32 time, const float& value) { return store_value(time, value); }
void FloatParamC::get_val(i32 time, float& value) { value = value_at(time); }
