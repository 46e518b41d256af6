// ColorParamC: an RGBA colour parameter; every channel is kept in [0, 1].
#pragma once

#include "animation/math/color.h"
#include "animation/params/parameter_base.h"

class ColorParamC : public ParameterBaseC {
 public:
  ColorParamC();
  explicit ColorParamC(RestorableC* origin);
  ColorParamC(GizmoBaseC* parent, const char* name, const ColorC& value, i32 id, i32 style,
              bool animatable);

  static ColorParamC* create_new(GizmoBaseC* parent, const char* name, const ColorC& value, i32 id,
                                 i32 style, bool animatable);

  ColorParamC* create() override;
  ColorParamC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  i32 get_type() override;
  float get_increment() override;
  bool get_min_max(float* min, float* max) override;

  virtual u32 set_val(i32 time, const ColorC& value);  // 37
  virtual void get_val(i32 time, ColorC& value);       // 38

 protected:
  ~ColorParamC() override = default;

 private:
  void copy_own_fields(ColorParamC* source);

  ColorC value_{0.0f, 0.0f, 0.0f, 1.0f};
};
