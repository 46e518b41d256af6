// Vector2ParamC: a 2-component vector parameter (a layout position or size) with an
// optional per-component range and one editing step for all components.
#pragma once

#include "animation/math/vector2.h"
#include "animation/params/parameter_base.h"

class Vector2ParamC : public ParameterBaseC {
 public:
  Vector2ParamC();
  explicit Vector2ParamC(RestorableC* origin);
  Vector2ParamC(GizmoBaseC* parent, const char* name, const Vector2C& value, i32 id, i32 style,
                bool animatable, const Vector2C& min, const Vector2C& max, float increment);

  static Vector2ParamC* create_new(GizmoBaseC* parent, const char* name, const Vector2C& value,
                                   i32 id, i32 style, bool animatable, const Vector2C& min,
                                   const Vector2C& max, float increment);

  Vector2ParamC* create() override;
  Vector2ParamC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  i32 get_type() override;
  void set_increment(float increment) override;
  float get_increment() override;
  bool get_min_max(float* min, float* max) override;

  virtual void set_min_max(const Vector2C& min, const Vector2C& max);  // 37
  virtual const Vector2C& get_min();                                   // 38
  virtual const Vector2C& get_max();                                   // 39
  virtual u32 set_val(i32 time, const Vector2C& value);                // 40
  virtual void get_val(i32 time, Vector2C& value);                     // 41

 protected:
  ~Vector2ParamC() override = default;

 private:
  void copy_own_fields(Vector2ParamC* source);
  Vector2C clamp(const Vector2C& value) const;

  Vector2C value_;
  Vector2C min_;
  Vector2C max_;
  float increment_ = 0.01f;
};
