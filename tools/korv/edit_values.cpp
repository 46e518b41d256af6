/*
 * Turns a parameter's value into one plain struct and back, finding the concrete parameter class
 * by dynamic_cast. Numbers fill the struct from index 0 and writing takes them from the same
 * places, so a value that was read can be altered in one channel and handed back.
 */
#include "tools/korv/edit_values.h"

#include "animation/math/color.h"
#include "animation/math/vector2.h"
#include "animation/math/vector3.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"

// A count of 0 also serves callers as the test for "not a number": such a parameter gets no key
// button and no curve.
int value_channels(std::int32_t type) {
  switch (type) {
    case PARAM_TYPE_INT:
    case PARAM_TYPE_FLOAT: return 1;
    case PARAM_TYPE_VECTOR2: return 2;
    case PARAM_TYPE_VECTOR3: return 3;
    case PARAM_TYPE_COLOR: return 4;
    default: return 0;
  }
}

EditValueC read_value(ParameterBaseC* parameter, std::int32_t time) {
  EditValueC value;
  // A null parameter reads as the empty value. write_value needs no such test: dynamic_cast of
  // null gives null, so no branch is taken.
  if (parameter == nullptr) {
    return value;
  }
  value.channels = value_channels(parameter->get_type());
  auto& n = value.numbers;
  if (auto* p = dynamic_cast<IntParamC*>(parameter)) {
    std::int32_t number = 0;
    p->get_val(time, &number);
    n[0] = static_cast<float>(number);
  } else if (auto* p = dynamic_cast<FloatParamC*>(parameter)) {
    p->get_val(time, n[0]);
  } else if (auto* p = dynamic_cast<Vector2ParamC*>(parameter)) {
    Vector2C v;
    p->get_val(time, v);
    n = {v.x, v.y, 0.0f, 0.0f};
  } else if (auto* p = dynamic_cast<Vector3ParamC*>(parameter)) {
    Vector3C v;
    p->get_val(time, v);
    n = {v.x, v.y, v.z, 0.0f};
  } else if (auto* p = dynamic_cast<ColorParamC*>(parameter)) {
    ColorC c;
    p->get_val(time, c);
    n = {c.r, c.g, c.b, c.a};
  } else if (auto* p = dynamic_cast<TextParamC*>(parameter)) {
    const char* text = p->get_val(time, nullptr, 0);
    // A null text becomes "", since a std::string cannot be assigned from a null pointer.
    value.text = text != nullptr ? text : "";
  } else if (auto* p = dynamic_cast<FileParamC*>(parameter)) {
    value.file = p->get_file(time);
  }
  return value;
}

void write_value(ParameterBaseC* parameter, std::int32_t time, const EditValueC& value) {
  const auto& n = value.numbers;
  if (auto* p = dynamic_cast<IntParamC*>(parameter)) {
    // The cast cuts towards zero, so half is added away from zero first: 2.6 becomes 3.1 and then
    // 3, -2.6 becomes -3.1 and then -3.
    const std::int32_t number = static_cast<std::int32_t>(n[0] < 0 ? n[0] - 0.5f : n[0] + 0.5f);
    p->set_val(time, &number);
  } else if (auto* p = dynamic_cast<FloatParamC*>(parameter)) {
    p->set_val(time, n[0]);
  } else if (auto* p = dynamic_cast<Vector2ParamC*>(parameter)) {
    p->set_val(time, Vector2C(n[0], n[1]));
  } else if (auto* p = dynamic_cast<Vector3ParamC*>(parameter)) {
    p->set_val(time, Vector3C(n[0], n[1], n[2]));
  } else if (auto* p = dynamic_cast<ColorParamC*>(parameter)) {
    p->set_val(time, ColorC(n[0], n[1], n[2], n[3]));
  } else if (auto* p = dynamic_cast<TextParamC*>(parameter)) {
    p->set_val(time, value.text.c_str());
  } else if (auto* p = dynamic_cast<FileParamC*>(parameter)) {
    p->set_file(time, value.file);
  }
}
