#include "animation/params/int_param.h"

#include <algorithm>
#include <new>

#include "animation/keys/controller.h"
#include "animation/params/chunk_sequence.h"

IntParamC::IntParamC() {
  set_min_max(0, 0);
  create_controller(CONTROLLER_INT);
}

IntParamC::IntParamC(RestorableC* origin) : ParameterBaseC(origin) {}

IntParamC::IntParamC(GizmoBaseC* parent, const char* name, i32 value, i32 id, i32 style,
                     bool animatable, i32 min, i32 max, i32 increment)
    : ParameterBaseC(parent, name, id, style, animatable), value_(value), increment_(increment) {
  set_min_max(min, max);
  value_ = clamp(value_);
  create_controller(CONTROLLER_INT);
}

IntParamC* IntParamC::create_new(GizmoBaseC* parent, const char* name, i32 value, i32 id, i32 style,
                                 bool animatable, i32 min, i32 max, i32 increment) {
  return new (std::nothrow)
      IntParamC(parent, name, value, id, style, animatable, min, max, increment);
}

IntParamC* IntParamC::create() { return new (std::nothrow) IntParamC(); }

IntParamC* IntParamC::create(RestorableC* origin) { return new (std::nothrow) IntParamC(origin); }

void IntParamC::copy_own_fields(IntParamC* source) {
  value_ = source->value_;
  increment_ = source->increment_;
  min_ = source->min_;
  max_ = source->max_;
  labels_ = source->labels_;
}

void IntParamC::copy(RestorableC* source) {
  auto* parameter = dynamic_cast<IntParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::copy(parameter);
  copy_own_fields(parameter);
  if (controller_ != nullptr && parameter->controller_ != nullptr) {
    controller_->copy(parameter->controller_);
  }
}

void IntParamC::restore(RestorableC* source) {
  auto* parameter = dynamic_cast<IntParamC*>(source);
  if (parameter == nullptr) {
    return;
  }
  ParameterBaseC::restore(parameter);
  copy_own_fields(parameter);
  controller_ = parameter->controller_;
}

u32 IntParamC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(save_base_chunk(saver, true));
  status.keep(saver->begin_chunk(PARAM_CHUNK_INT, PARAM_CHUNK_VERSION));
  status.keep(saver->write_value(value_));
  status.keep(saver->write_value(increment_));
  status.keep(saver->write_value(min_));
  status.keep(saver->write_value(max_));
  status.keep(saver->end_chunk());
  for (const Label& label : labels_) {
    status.keep(saver->begin_chunk(PARAM_CHUNK_INT_LABEL, PARAM_CHUNK_VERSION));
    status.keep(saver->write_string(label.second.substr(0, kNameBufferSize - 1).c_str()));
    status.keep(saver->write_value(label.first));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 IntParamC::load(ChunkLoaderC* loader) {
  bool track_loaded = false;
  std::vector<Label> loaded_labels;
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (version != PARAM_CHUNK_VERSION) {
      return CHUNK_OK;
    }
    if (id == PARAM_CHUNK_BASE) {
      const u32 base = ParameterBaseC::load(loader);
      return base != CHUNK_OK ? base : load_controller(loader, CONTROLLER_INT, track_loaded);
    }
    if (id == PARAM_CHUNK_INT) {
      i32 fields[4] = {};
      for (i32& field : fields) {
        if (const u32 read = loader->read_value(field); read != CHUNK_OK) {
          return read;
        }
      }
      value_ = fields[0];
      increment_ = fields[1];
      min_ = fields[2];
      max_ = fields[3];
      return CHUNK_OK;
    }
    if (id == PARAM_CHUNK_INT_LABEL) {
      char name[kNameBufferSize];
      i32 value = 0;
      u32 read = loader->read_string(name, kNameBufferSize);
      if (read == CHUNK_OK) {
        read = loader->read_value(value);
      }
      if (read == CHUNK_OK) {
        loaded_labels.emplace_back(value, name);
      }
      return read;
    }
    return CHUNK_OK;
  });
  merge_labels(std::move(loaded_labels));
  return load_result(result);
}

i32 IntParamC::get_type() { return PARAM_TYPE_INT; }

void IntParamC::set_increment(float increment) { increment_ = truncate_to_int(increment); }

float IntParamC::get_increment() { return static_cast<float>(increment_); }

bool IntParamC::get_min_max(float* min, float* max) {
  if (min != nullptr) {
    min[0] = static_cast<float>(min_);
  }
  if (max != nullptr) {
    max[0] = static_cast<float>(max_);
  }
  return is_clamped();
}

void IntParamC::set_min_max(i32 min, i32 max) {
  min_ = min;
  max_ = max;
  if (min != max) {
    add_flags(PARAM_FLAG_CLAMPED);
  } else {
    remove_flags(PARAM_FLAG_CLAMPED);
  }
}

i32 IntParamC::get_min() { return min_; }
i32 IntParamC::get_max() { return max_; }

void IntParamC::clear_labels() { labels_.clear(); }

void IntParamC::add_label(i32 value, const std::string& name) {
  auto at = std::lower_bound(labels_.begin(), labels_.end(), value,
                             [](const Label& label, i32 v) { return label.first < v; });
  if (at != labels_.end() && at->first == value) {
    at->second = name;
  } else {
    labels_.emplace(at, value, name);
  }
}

void IntParamC::add_label(i32 value, const char* name) {
  add_label(value, std::string(name != nullptr ? name : ""));
}

i32 IntParamC::get_label_count() { return static_cast<i32>(labels_.size()); }

const char* IntParamC::get_label_name(i32 index) {
  if (index < 0 || index >= get_label_count()) {
    return nullptr;
  }
  return labels_[static_cast<size_t>(index)].second.c_str();
}

i32 IntParamC::get_label_value(i32 index) {
  if (index < 0 || index >= get_label_count()) {
    return 0;
  }
  return labels_[static_cast<size_t>(index)].first;
}

void IntParamC::remove_label(i32 value) {
  auto at = std::lower_bound(labels_.begin(), labels_.end(), value,
                             [](const Label& label, i32 v) { return label.first < v; });
  if (at != labels_.end() && at->first == value) {
    labels_.erase(at);
  }
}

void IntParamC::merge_labels(std::vector<Label> added) {
  if (added.empty()) {
    return;
  }
  std::vector<Label> all = std::move(labels_);
  all.insert(all.end(), std::make_move_iterator(added.begin()),
             std::make_move_iterator(added.end()));
  // Stable: among equal values the later entry comes last and its name wins, as with
  // add_label one by one.
  std::stable_sort(all.begin(), all.end(),
                   [](const Label& a, const Label& b) { return a.first < b.first; });
  labels_.clear();
  for (Label& label : all) {
    if (!labels_.empty() && labels_.back().first == label.first) {
      labels_.back().second = std::move(label.second);
    } else {
      labels_.push_back(std::move(label));
    }
  }
}

i32 IntParamC::clamp(i32 value) const {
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

u32 IntParamC::set_val(i32 time, const i32* value) {
  value_ = clamp(*value);
  if (is_animated()) {
    const float channels[4] = {static_cast<float>(value_), 0.0f, 0.0f, 0.0f};
    write_key_value(time, channels);
  }
  return notify_parent(time);
}

void IntParamC::get_val(i32 time, i32* value) {
  if (is_animated() && has_keys()) {
    i32 animated = 0;
    controller_->get_int(&animated, time);
    *value = clamp(animated);
  } else {
    *value = value_;
  }
}
