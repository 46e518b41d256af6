// Vector3ParamC: a 3-component vector parameter (a 3D position, direction or scale)
// with an optional per-component range and one editing step for all components.
#pragma once

#include "animation/math/vector3.h"
#include "animation/params/parameter_base.h"

class Vector3ParamC : public ParameterBaseC {
 public:
  Vector3ParamC();
  explicit Vector3ParamC(RestorableC* origin);
  Vector3ParamC(GizmoBaseC* parent, const char* name, const Vector3C& value, i32 id, i32 style,
                bool animatable, const Vector3C& min, const Vector3C& max, float increment);

  static Vector3ParamC* create_new(GizmoBaseC* parent, const char* name, const Vector3C& value,
                                   i32 id, i32 style, bool animatable, const Vector3C& min,
                                   const Vector3C& max, float increment);

  Vector3ParamC* create() override;
  Vector3ParamC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  i32 get_type() override;
  void set_increment(float increment) override;
  float get_increment() override;
  bool get_min_max(float* min, float* max) override;

  virtual void set_min_max(const Vector3C& min, const Vector3C& max);  // 37
  virtual const Vector3C& get_min();                                   // 38
  virtual const Vector3C& get_max();                                   // 39
  virtual u32 set_val(i32 time, const Vector3C& value);                // 40
  virtual void get_val(i32 time, Vector3C& value);                     // 41

 protected:
  ~Vector3ParamC() override = default;

 private:
  void copy_own_fields(Vector3ParamC* source);
  Vector3C clamp(const Vector3C& value) const;

  Vector3C value_;
  Vector3C min_;
  Vector3C max_;
  float increment_ = 0.01f;
};
