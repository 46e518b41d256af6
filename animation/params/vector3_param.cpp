#include "animation/params/vector3_param.h"

Vector3ParamC::Vector3ParamC() = default;

Vector3ParamC::Vector3ParamC(RestorableC* origin) : ValueParamC(origin) {}

Vector3ParamC::Vector3ParamC(GizmoBaseC* parent, const char* name, const Vector3C& value, i32 id,
                             i32 style, bool animatable, const Vector3C& min, const Vector3C& max,
                             float increment)
    : ValueParamC(parent, name, value, id, style, animatable, min, max, increment) {}

Vector3ParamC* Vector3ParamC::create_new(GizmoBaseC* parent, const char* name,
                                         const Vector3C& value, i32 id, i32 style, bool animatable,
                                         const Vector3C& min, const Vector3C& max,
                                         float increment) {
  return new (std::nothrow)
      Vector3ParamC(parent, name, value, id, style, animatable, min, max, increment);
}

Vector3ParamC* Vector3ParamC::create() { return new (std::nothrow) Vector3ParamC(); }

Vector3ParamC* Vector3ParamC::create(RestorableC* origin) {
  return new (std::nothrow) Vector3ParamC(origin);
}

void Vector3ParamC::set_min_max(const Vector3C& min, const Vector3C& max) { set_range(min, max); }
const Vector3C& Vector3ParamC::get_min() { return min_; }
const Vector3C& Vector3ParamC::get_max() { return max_; }
u32 Vector3ParamC::set_val(i32 time, const Vector3C& value) { return store_value(time, value); }
void Vector3ParamC::get_val(i32 time, Vector3C& value) { value = value_at(time); }
