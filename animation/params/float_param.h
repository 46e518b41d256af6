// FloatParamC: a single float parameter with an optional range and an editing step.
#pragma once

#include "animation/params/parameter_base.h"

class FloatParamC : public ParameterBaseC {
 public:
  FloatParamC();
  explicit FloatParamC(RestorableC* origin);
  FloatParamC(GizmoBaseC* parent, const char* name, float value, i32 id, i32 style, bool animatable,
              float min, float max, float increment);

  static FloatParamC* create_new(GizmoBaseC* parent, const char* name, float value, i32 id,
                                 i32 style, bool animatable, float min, float max, float increment);

  FloatParamC* create() override;
  FloatParamC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  i32 get_type() override;
  void set_increment(float increment) override;
  float get_increment() override;
  bool get_min_max(float* min, float* max) override;

  virtual void set_min_max(const float& min, const float& max);  // 37
  virtual float get_min();                                       // 38
  virtual float get_max();                                       // 39
  virtual u32 set_val(i32 time, const float& value);             // 40
  virtual void get_val(i32 time, float& value);                  // 41

 protected:
  ~FloatParamC() override = default;

 private:
  void copy_own_fields(FloatParamC* source);
  float clamp(float value) const;

  float value_ = 0.0f;
  float min_ = 0.0f;
  float max_ = 0.0f;
  float increment_ = 0.01f;
};
