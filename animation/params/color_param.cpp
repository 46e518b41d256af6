/*
 * Provides the constructors, factories and typed access of the colour parameter. Reads and writes
 * go straight to value_at and store_value.
 */
#include "animation/params/color_param.h"

ColorParamC::ColorParamC() = default;

ColorParamC::ColorParamC(RestorableC* origin) : ValueParamC(origin) {}

ColorParamC::ColorParamC(GizmoBaseC* parent, const char* name, const ColorC& value, i32 id,
                         i32 style, bool animatable)
    : ValueParamC(parent, name, value, id, style, animatable) {}

ColorParamC* ColorParamC::create_new(GizmoBaseC* parent, const char* name, const ColorC& value,
                                     i32 id, i32 style, bool animatable) {
  // A failed allocation gives null instead of an exception, so callers must check the result.
  return new (std::nothrow) ColorParamC(parent, name, value, id, style, animatable);
}

ColorParamC* ColorParamC::create() { return new (std::nothrow) ColorParamC(); }

// make_snapshot uses this overload, while duplicate uses the one without an origin.
ColorParamC* ColorParamC::create(RestorableC* origin) {
  return new (std::nothrow) ColorParamC(origin);
}

u32 ColorParamC::set_val(i32 time, const ColorC& value) { return store_value(time, value); }

void ColorParamC::get_val(i32 time, ColorC& value) { value = value_at(time); }
