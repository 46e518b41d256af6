#include "animation/params/vector2_param.h"

Vector2ParamC::Vector2ParamC() = default;

Vector2ParamC::Vector2ParamC(RestorableC* origin) : ValueParamC(origin) {}

Vector2ParamC::Vector2ParamC(GizmoBaseC* parent, const char* name, const Vector2C& value, i32 id,
                             i32 style, bool animatable, const Vector2C& min, const Vector2C& max,
                             float increment)
    : ValueParamC(parent, name, value, id, style, animatable, min, max, increment) {}

Vector2ParamC* Vector2ParamC::create_new(GizmoBaseC* parent, const char* name,
                                         const Vector2C& value, i32 id, i32 style, bool animatable,
                                         const Vector2C& min, const Vector2C& max,
                                         float increment) {
  return new (std::nothrow)
      Vector2ParamC(parent, name, value, id, style, animatable, min, max, increment);
}

Vector2ParamC* Vector2ParamC::create() { return new (std::nothrow) Vector2ParamC(); }

Vector2ParamC* Vector2ParamC::create(RestorableC* origin) {
  return new (std::nothrow) Vector2ParamC(origin);
}

void Vector2ParamC::set_min_max(const Vector2C& min, const Vector2C& max) { set_range(min, max); }
const Vector2C& Vector2ParamC::get_min() { return min_; }
const Vector2C& Vector2ParamC::get_max() { return max_; }
u32 Vector2ParamC::set_val(i32 time, const Vector2C& value) { return store_value(time, value); }
void Vector2ParamC::get_val(i32 time, Vector2C& value) { value = value_at(time); }
