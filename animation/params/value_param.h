// ValueParamC: what the number parameters (int, float, vector2, vector3, colour) share.
// Each holds a value of its own type with, for the ranged types, a min/max range and an
// editing step; copies, restores, stores and reads them the same way; and takes its
// value from its controller's keys while animated. Traits describes the type:
//
//   Value, Scalar      the value type and the type of each of its channels
//   kType              the parameter type number (its row of kParamTypes)
//   kRanged            whether the value has a stored range and step
//   kIncrement         the step a new parameter starts with (ranged types)
//   initial()          the value a new parameter starts with
//   channel(v, i)      the i-th channel of a value
//   clamp_channel(c)   the clamping of an unranged type's channel
//   evaluate(c, t, v)  the controller's value at a time
//
// Derived (the concrete class) may hide the hooks copy_extra, save_extra, load_extra
// and finish_load to store more than the value, as the int parameter does its labels.
// The template only overrides operations of the base, so every concrete class keeps
// the virtual operations it declares in their places.
#pragma once

#include <new>
#include <type_traits>

#include "animation/keys/controller.h"
#include "animation/chunk/chunk_records.h"
#include "animation/params/param_types.h"
#include "animation/params/parameter_base.h"

// Channel access for the one-number values.
template <typename T>
struct ScalarChannels {
  static T& channel(T& value, int /*index*/) { return value; }
  static T channel(const T& value, int /*index*/) { return value; }
};

template <typename Derived, typename Traits>
class ValueParamC : public ParameterBaseC {
 public:
  using Value = typename Traits::Value;
  using Scalar = typename Traits::Scalar;

  static constexpr const ParamTypeInfo& kInfo = *find_param_type(Traits::kType);
  static constexpr int kChannels = kInfo.channels;

  void copy(RestorableC* source) override {
    auto* parameter = dynamic_cast<ValueParamC*>(source);
    if (parameter == nullptr) {
      return;
    }
    ParameterBaseC::copy(parameter);
    copy_own_fields(parameter);
    controller_.copy_from(parameter->controller_);
  }

  void restore(RestorableC* source) override {
    auto* parameter = dynamic_cast<ValueParamC*>(source);
    if (parameter == nullptr) {
      return;
    }
    ParameterBaseC::restore(parameter);
    copy_own_fields(parameter);
    controller_.share(parameter->controller_);
  }

  // The base chunk with the controller, then the type's record: the value's channels
  // and, for ranged types, the step and the range's channels.
  u32 save(ChunkSaverC* saver) override {
    WriteStatus status;
    status.keep(save_base_chunk(saver, true));
    status.keep(saver->begin_chunk(kInfo.record_id, PARAM_CHUNK_VERSION));
    write_channels(saver, status, value_);
    if constexpr (Traits::kRanged) {
      status.keep(saver->write_value(increment_));
      write_channels(saver, status, min_);
      write_channels(saver, status, max_);
    }
    status.keep(saver->end_chunk());
    derived().save_extra(saver, status);
    return status.get();
  }

  u32 load(ChunkLoaderC* loader) override {
    bool track_loaded = false;
    const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
      if (version != PARAM_CHUNK_VERSION) {
        return CHUNK_OK;
      }
      if (id == PARAM_CHUNK_BASE) {
        const u32 base = ParameterBaseC::load(loader);
        return base != CHUNK_OK ? base
                                : load_controller(loader, kInfo.controller_type, track_loaded);
      }
      if (id == kInfo.record_id) {
        return load_record(loader);
      }
      return derived().load_extra(loader, id);
    });
    derived().finish_load();
    return load_result(result);
  }

  i32 get_type() override { return Traits::kType; }

  void set_increment(float increment) override {
    if constexpr (!Traits::kRanged) {
      ParameterBaseC::set_increment(increment);
    } else if constexpr (std::is_integral_v<Scalar>) {
      increment_ = truncate_to_int(increment);
    } else {
      increment_ = increment;
    }
  }

  float get_increment() override {
    if constexpr (Traits::kRanged) {
      return static_cast<float>(increment_);
    } else {
      return 1.0f / 256.0f;
    }
  }

  bool get_min_max(float* min, float* max) override {
    for (int i = 0; i < kChannels; ++i) {
      if (min != nullptr) {
        min[i] = Traits::kRanged ? static_cast<float>(Traits::channel(min_, i)) : 0.0f;
      }
      if (max != nullptr) {
        max[i] = Traits::kRanged ? static_cast<float>(Traits::channel(max_, i)) : 1.0f;
      }
    }
    return Traits::kRanged ? is_clamped() : true;
  }

 protected:
  // A parameter for the class registry: no range, the type's controller.
  ValueParamC() {
    if constexpr (Traits::kRanged) {
      set_range(Value(), Value());
    }
    create_controller(kInfo.controller_type);
  }
  // Restore data: no controller of its own.
  explicit ValueParamC(RestorableC* origin) : ParameterBaseC(origin) {}
  // A ranged parameter; the value is clamped to the range.
  ValueParamC(GizmoBaseC* parent, const char* name, const Value& value, i32 id, i32 style,
              bool animatable, const Value& min, const Value& max, Scalar increment)
      : ParameterBaseC(parent, name, id, style, animatable), value_(value), increment_(increment) {
    set_range(min, max);
    value_ = clamp(value_);
    create_controller(kInfo.controller_type);
  }
  // An unranged parameter.
  ValueParamC(GizmoBaseC* parent, const char* name, const Value& value, i32 id, i32 style,
              bool animatable)
      : ParameterBaseC(parent, name, id, style, animatable), value_(value) {
    create_controller(kInfo.controller_type);
  }
  ~ValueParamC() override = default;

  // The range applies (and the parameter is marked clamped) unless min equals max.
  void set_range(const Value& min, const Value& max) {
    min_ = min;
    max_ = max;
    if (!(min == max)) {
      add_flags(PARAM_FLAG_CLAMPED);
    } else {
      remove_flags(PARAM_FLAG_CLAMPED);
    }
  }

  // Stores the value, clamped, and while animated writes it into the key at time.
  u32 store_value(i32 time, const Value& value) {
    value_ = clamp(value);
    if (is_animated()) {
      float channels[4] = {};
      for (int i = 0; i < kChannels; ++i) {
        channels[i] = static_cast<float>(Traits::channel(value_, i));
      }
      write_key_value(time, channels);
    }
    return notify_parent(time);
  }

  // The controller's value at time while animated and keyed, else the stored value.
  Value value_at(i32 time) {
    if (is_animated() && has_keys()) {
      Value animated{};
      Traits::evaluate(controller_.get(), time, animated);
      return clamp(animated);
    }
    return value_;
  }

  // Hooks for a type that stores more than its value (see the top of the file).
  void copy_extra(Derived* /*source*/) {}
  void save_extra(ChunkSaverC* /*saver*/, WriteStatus& /*status*/) {}
  u32 load_extra(ChunkLoaderC* /*loader*/, u32 /*id*/) { return CHUNK_OK; }
  void finish_load() {}

  Value value_ = Traits::initial();
  Value min_{};
  Value max_{};
  Scalar increment_ = Traits::kIncrement;

 private:
  Derived& derived() { return static_cast<Derived&>(*this); }

  void copy_own_fields(ValueParamC* source) {
    value_ = source->value_;
    min_ = source->min_;
    max_ = source->max_;
    increment_ = source->increment_;
    derived().copy_extra(static_cast<Derived*>(source));
  }

  Value clamp(const Value& value) const {
    Value result = value;
    if constexpr (Traits::kRanged) {
      if (!is_clamped()) {
        return result;
      }
    }
    for (int i = 0; i < kChannels; ++i) {
      Scalar& c = Traits::channel(result, i);
      if constexpr (Traits::kRanged) {
        if (c < Traits::channel(min_, i)) {
          c = Traits::channel(min_, i);
        }
        if (c > Traits::channel(max_, i)) {
          c = Traits::channel(max_, i);
        }
      } else {
        c = Traits::clamp_channel(c);
      }
    }
    return result;
  }

  static void write_channels(ChunkSaverC* saver, WriteStatus& status, const Value& value) {
    for (int i = 0; i < kChannels; ++i) {
      status.keep(saver->write_value(Traits::channel(value, i)));
    }
  }

  // All of the record's fields or none: a short record changes nothing.
  u32 load_record(ChunkLoaderC* loader) {
    constexpr int kFields = Traits::kRanged ? 3 * kChannels + 1 : kChannels;
    Scalar fields[kFields] = {};
    for (Scalar& field : fields) {
      if (const u32 read = loader->read_value(field); read != CHUNK_OK) {
        return read;
      }
    }
    for (int i = 0; i < kChannels; ++i) {
      Traits::channel(value_, i) = fields[i];
      if constexpr (Traits::kRanged) {
        Traits::channel(min_, i) = fields[kChannels + 1 + i];
        Traits::channel(max_, i) = fields[2 * kChannels + 1 + i];
      }
    }
    if constexpr (Traits::kRanged) {
      increment_ = fields[kChannels];
    }
    return CHUNK_OK;
  }
};

// The ranged parameters whose value is one value type (float, vector2, vector3): their
// constructors and their five operations, in the same places for each. Traits::Bound
// is how get_min and get_max hand out a bound (by value for a float, else by
// reference).
template <typename Derived, typename Traits>
class RangedParamC : public ValueParamC<Derived, Traits> {
  using Base = ValueParamC<Derived, Traits>;

 public:
  using Value = typename Traits::Value;
  using Bound = typename Traits::Bound;

  RangedParamC() = default;
  explicit RangedParamC(RestorableC* origin) : Base(origin) {}
  RangedParamC(GizmoBaseC* parent, const char* name, const Value& value, i32 id, i32 style,
               bool animatable, const Value& min, const Value& max, float increment)
      : Base(parent, name, value, id, style, animatable, min, max, increment) {}

  static Derived* create_new(GizmoBaseC* parent, const char* name, const Value& value, i32 id,
                             i32 style, bool animatable, const Value& min, const Value& max,
                             float increment) {
    return new (std::nothrow) Derived(parent, name, value, id, style, animatable, min, max,
                                      increment);
  }

  virtual void set_min_max(const Value& min, const Value& max) { this->set_range(min, max); }  // 37
  virtual Bound get_min() { return this->min_; }                                              // 38
  virtual Bound get_max() { return this->max_; }                                              // 39
  virtual u32 set_val(i32 time, const Value& value) { return this->store_value(time, value); }  // 40
  virtual void get_val(i32 time, Value& value) { value = this->value_at(time); }               // 41

 protected:
  ~RangedParamC() override = default;
};
