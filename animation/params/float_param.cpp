#include "animation/params/float_param.h"

#include <new>

#include "animation/keys/controller.h"
#include "animation/params/chunk_sequence.h"

FloatParamC::FloatParamC() {
  set_min_max(0.0f, 0.0f);
  create_controller(CONTROLLER_FLOAT);
}

FloatParamC::FloatParamC(RestorableC* origin) : ParameterBaseC(origin) {}

FloatParamC::FloatParamC(GizmoBaseC* parent, const char* name, float value, i32 id, i32 style,
                         bool animatable, float min, float max, float increment)
    : ParameterBaseC(parent, name, id, style, animatable), value_(value), increment_(increment) {
  set_min_max(min, max);
  value_ = clamp(value_);
  create_controller(CONTROLLER_FLOAT);
}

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

void FloatParamC::copy_own_fields(FloatParamC* source) {
  value_ = source->value_;
  min_ = source->min_;
  max_ = source->max_;
  increment_ = source->increment_;
}

void FloatParamC::copy(RestorableC* source) {
  auto* parameter = dynamic_cast<FloatParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::copy(parameter);
  copy_own_fields(parameter);
  if (controller_ != nullptr && parameter->controller_ != nullptr) {
    controller_->copy(parameter->controller_);
  }
}

void FloatParamC::restore(RestorableC* source) {
  auto* parameter = dynamic_cast<FloatParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::restore(parameter);
  copy_own_fields(parameter);
  controller_ = parameter->controller_;
}

u32 FloatParamC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(save_base_chunk(saver, true));
  status.keep(saver->begin_chunk(PARAM_CHUNK_FLOAT, PARAM_CHUNK_VERSION));
  status.keep(saver->write_value(value_));
  status.keep(saver->write_value(increment_));
  status.keep(saver->write_value(min_));
  status.keep(saver->write_value(max_));
  status.keep(saver->end_chunk());
  return status.get();
}

u32 FloatParamC::load(ChunkLoaderC* loader) {
  bool track_loaded = false;
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (version != PARAM_CHUNK_VERSION) {
      return CHUNK_OK;
    }
    if (id == PARAM_CHUNK_BASE) {
      const u32 base = ParameterBaseC::load(loader);
      return base != CHUNK_OK ? base : load_controller(loader, CONTROLLER_FLOAT, track_loaded);
    }
    if (id == PARAM_CHUNK_FLOAT) {
      float fields[4] = {};
      for (float& field : fields) {
        if (const u32 read = loader->read_value(field); read != CHUNK_OK) {
          return read;
        }
      }
      value_ = fields[0];
      increment_ = fields[1];
      min_ = fields[2];
      max_ = fields[3];
    }
    return CHUNK_OK;
  });
  return load_result(result);
}

i32 FloatParamC::get_type() { return PARAM_TYPE_FLOAT; }

void FloatParamC::set_increment(float increment) { increment_ = increment; }

float FloatParamC::get_increment() { return increment_; }

bool FloatParamC::get_min_max(float* min, float* max) {
  if (min != nullptr) {
    min[0] = min_;
  }
  if (max != nullptr) {
    max[0] = max_;
  }
  return is_clamped();
}

void FloatParamC::set_min_max(const float& min, const float& max) {
  min_ = min;
  max_ = max;
  if (min != max) {
    add_flags(PARAM_FLAG_CLAMPED);
  } else {
    remove_flags(PARAM_FLAG_CLAMPED);
  }
}

float FloatParamC::get_min() { return min_; }
float FloatParamC::get_max() { return max_; }

float FloatParamC::clamp(float value) const {
  if (!is_clamped()) {
    return value;
  }
  if (value < min_) {
    value = min_;
  }
  if (value > max_) {
    value = max_;
  }
  return value;
}

u32 FloatParamC::set_val(i32 time, const float& value) {
  value_ = clamp(value);
  if (is_animated()) {
    const float channels[4] = {value_, 0.0f, 0.0f, 0.0f};
    write_key_value(time, channels);
  }
  return notify_parent(time);
}

void FloatParamC::get_val(i32 time, float& value) {
  if (is_animated() && has_keys()) {
    float animated = 0.0f;
    controller_->get_float(&animated, time);
    value = clamp(animated);
  } else {
    value = value_;
  }
}
