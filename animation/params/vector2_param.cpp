#include "animation/params/vector2_param.h"

#include <new>

#include "animation/keys/controller.h"
#include "animation/params/chunk_sequence.h"

namespace {

constexpr int kComponents = 2;

float& component(Vector2C& v, int i) { return i == 0 ? v.x : v.y; }
float component(const Vector2C& v, int i) { return i == 0 ? v.x : v.y; }

}  // namespace

Vector2ParamC::Vector2ParamC() {
  set_min_max(Vector2C(), Vector2C());
  create_controller(CONTROLLER_VECTOR2);
}

Vector2ParamC::Vector2ParamC(RestorableC* origin) : ParameterBaseC(origin) {}

Vector2ParamC::Vector2ParamC(GizmoBaseC* parent, const char* name, const Vector2C& value, i32 id,
                             i32 style, bool animatable, const Vector2C& min, const Vector2C& max,
                             float increment)
    : ParameterBaseC(parent, name, id, style, animatable), value_(value), increment_(increment) {
  set_min_max(min, max);
  value_ = clamp(value_);
  create_controller(CONTROLLER_VECTOR2);
}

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

void Vector2ParamC::copy_own_fields(Vector2ParamC* source) {
  value_ = source->value_;
  min_ = source->min_;
  max_ = source->max_;
  increment_ = source->increment_;
}

void Vector2ParamC::copy(RestorableC* source) {
  auto* parameter = dynamic_cast<Vector2ParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::copy(parameter);
  copy_own_fields(parameter);
  if (controller_ != nullptr && parameter->controller_ != nullptr) {
    controller_->copy(parameter->controller_);
  }
}

void Vector2ParamC::restore(RestorableC* source) {
  auto* parameter = dynamic_cast<Vector2ParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::restore(parameter);
  copy_own_fields(parameter);
  controller_ = parameter->controller_;
}

u32 Vector2ParamC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(save_base_chunk(saver, true));
  status.keep(saver->begin_chunk(PARAM_CHUNK_VECTOR2, PARAM_CHUNK_VERSION));
  auto write_vector = [&](const Vector2C& v) {
    for (int i = 0; i < kComponents; ++i) {
      status.keep(saver->write_value(component(v, i)));
    }
  };
  write_vector(value_);
  status.keep(saver->write_value(increment_));
  write_vector(min_);
  write_vector(max_);
  status.keep(saver->end_chunk());
  return status.get();
}

u32 Vector2ParamC::load(ChunkLoaderC* loader) {
  bool track_loaded = false;
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (version != PARAM_CHUNK_VERSION) {
      return CHUNK_OK;
    }
    if (id == PARAM_CHUNK_BASE) {
      const u32 base = ParameterBaseC::load(loader);
      return base != CHUNK_OK ? base : load_controller(loader, CONTROLLER_VECTOR2, track_loaded);
    }
    if (id == PARAM_CHUNK_VECTOR2) {
      // value, increment, min, max in stored order
      float fields[3 * kComponents + 1] = {};
      for (float& field : fields) {
        if (const u32 read = loader->read_value(field); read != CHUNK_OK) {
          return read;
        }
      }
      for (int i = 0; i < kComponents; ++i) {
        component(value_, i) = fields[i];
        component(min_, i) = fields[kComponents + 1 + i];
        component(max_, i) = fields[2 * kComponents + 1 + i];
      }
      increment_ = fields[kComponents];
    }
    return CHUNK_OK;
  });
  return load_result(result);
}

i32 Vector2ParamC::get_type() { return PARAM_TYPE_VECTOR2; }

void Vector2ParamC::set_increment(float increment) { increment_ = increment; }

float Vector2ParamC::get_increment() { return increment_; }

bool Vector2ParamC::get_min_max(float* min, float* max) {
  for (int i = 0; i < kComponents; ++i) {
    if (min != nullptr) {
      min[i] = component(min_, i);
    }
    if (max != nullptr) {
      max[i] = component(max_, i);
    }
  }
  return is_clamped();
}

void Vector2ParamC::set_min_max(const Vector2C& min, const Vector2C& max) {
  min_ = min;
  max_ = max;
  if (!(min == max)) {
    add_flags(PARAM_FLAG_CLAMPED);
  } else {
    remove_flags(PARAM_FLAG_CLAMPED);
  }
}

const Vector2C& Vector2ParamC::get_min() { return min_; }
const Vector2C& Vector2ParamC::get_max() { return max_; }

Vector2C Vector2ParamC::clamp(const Vector2C& value) const {
  Vector2C result = value;
  if (!is_clamped()) {
    return result;
  }
  for (int i = 0; i < kComponents; ++i) {
    float& c = component(result, i);
    if (c < component(min_, i)) {
      c = component(min_, i);
    }
    if (c > component(max_, i)) {
      c = component(max_, i);
    }
  }
  return result;
}

u32 Vector2ParamC::set_val(i32 time, const Vector2C& value) {
  value_ = clamp(value);
  if (is_animated()) {
    float channels[4] = {};
    for (int i = 0; i < kComponents; ++i) {
      channels[i] = component(value_, i);
    }
    write_key_value(time, channels);
  }
  return notify_parent(time);
}

void Vector2ParamC::get_val(i32 time, Vector2C& value) {
  if (is_animated() && has_keys()) {
    Vector2C animated;
    controller_->get_vector2(animated, time);
    value = clamp(animated);
  } else {
    value = value_;
  }
}
