#include "animation/params/color_param.h"

#include <new>

#include "animation/keys/controller.h"
#include "animation/params/chunk_sequence.h"

namespace {

float clamp_unit(float value) {
  if (value < 0.0f) {
    value = 0.0f;
  }
  if (value > 1.0f) {
    value = 1.0f;
  }
  return value;
}

ColorC clamp_color(const ColorC& c) {
  return {clamp_unit(c.r), clamp_unit(c.g), clamp_unit(c.b), clamp_unit(c.a)};
}

}  // namespace

ColorParamC::ColorParamC() { create_controller(CONTROLLER_COLOR); }

ColorParamC::ColorParamC(RestorableC* origin) : ParameterBaseC(origin) {}

ColorParamC::ColorParamC(GizmoBaseC* parent, const char* name, const ColorC& value, i32 id,
                         i32 style, bool animatable)
    : ParameterBaseC(parent, name, id, style, animatable), value_(value) {
  create_controller(CONTROLLER_COLOR);
}

ColorParamC* ColorParamC::create_new(GizmoBaseC* parent, const char* name, const ColorC& value,
                                     i32 id, i32 style, bool animatable) {
  return new (std::nothrow) ColorParamC(parent, name, value, id, style, animatable);
}

ColorParamC* ColorParamC::create() { return new (std::nothrow) ColorParamC(); }

ColorParamC* ColorParamC::create(RestorableC* origin) {
  return new (std::nothrow) ColorParamC(origin);
}

void ColorParamC::copy(RestorableC* source) {
  auto* parameter = dynamic_cast<ColorParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::copy(parameter);
  value_ = parameter->value_;
  if (controller_ != nullptr && parameter->controller_ != nullptr) {
    controller_->copy(parameter->controller_);
  }
}

void ColorParamC::restore(RestorableC* source) {
  auto* parameter = dynamic_cast<ColorParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::restore(parameter);
  value_ = parameter->value_;
  controller_ = parameter->controller_;
}

u32 ColorParamC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(save_base_chunk(saver, true));
  status.keep(saver->begin_chunk(PARAM_CHUNK_COLOR, PARAM_CHUNK_VERSION));
  status.keep(saver->write_value(value_.r));
  status.keep(saver->write_value(value_.g));
  status.keep(saver->write_value(value_.b));
  status.keep(saver->write_value(value_.a));
  status.keep(saver->end_chunk());
  return status.get();
}

u32 ColorParamC::load(ChunkLoaderC* loader) {
  bool track_loaded = false;
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (version != PARAM_CHUNK_VERSION) {
      return CHUNK_OK;
    }
    if (id == PARAM_CHUNK_BASE) {
      const u32 base = ParameterBaseC::load(loader);
      return base != CHUNK_OK ? base : load_controller(loader, CONTROLLER_COLOR, track_loaded);
    }
    if (id == PARAM_CHUNK_COLOR) {
      float fields[4] = {};
      for (float& field : fields) {
        if (const u32 read = loader->read_value(field); read != CHUNK_OK) {
          return read;
        }
      }
      value_ = ColorC(fields[0], fields[1], fields[2], fields[3]);
    }
    return CHUNK_OK;
  });
  return load_result(result);
}

i32 ColorParamC::get_type() { return PARAM_TYPE_COLOR; }

float ColorParamC::get_increment() { return 1.0f / 256.0f; }

bool ColorParamC::get_min_max(float* min, float* max) {
  for (int i = 0; i < 4; ++i) {
    if (min != nullptr) {
      min[i] = 0.0f;
    }
    if (max != nullptr) {
      max[i] = 1.0f;
    }
  }
  return true;
}

u32 ColorParamC::set_val(i32 time, const ColorC& value) {
  value_ = clamp_color(value);
  if (is_animated()) {
    const float channels[4] = {value_.r, value_.g, value_.b, value_.a};
    write_key_value(time, channels);
  }
  return notify_parent(time);
}

void ColorParamC::get_val(i32 time, ColorC& value) {
  if (is_animated() && has_keys()) {
    ColorC animated;
    controller_->get_color(animated, time);
    value = clamp_color(animated);
  } else {
    value = value_;
  }
}
