// The animated parameters of one scene light (switch, colours, intensity and
// attenuation). Each LightC owns one; the WZR Player effects that show the scene list
// it among their own gizmos (from 5 on) so that it can be edited and animated, and
// make themselves its parent while they do.
#pragma once

#include <cstdint>

#include "animation/math/color.h"
#include "wzr/gizmos/param_table_gizmo.h"

class LightGizmoC : public ParamTableGizmoC {
 public:
  enum : i32 {
    ENABLED = 0,
    DIFFUSE = 1,
    SPECULAR = 2,
    INTENSITY = 3,
    CONSTANT_ATTENUATION = 4,
    LINEAR_ATTENUATION = 5,
    QUADRATIC_ATTENUATION = 6
  };

  LightGizmoC();
  explicit LightGizmoC(RestorableC* origin) : ParamTableGizmoC(origin, 1) {}

  LightGizmoC* create() override;
  LightGizmoC* create(RestorableC* origin) override;
  void restore(RestorableC* source) override;
  // Passes a change on to the effect that lists the gizmo, if any.
  u32 update_notify(i32 param_id, i32 time) override;
  EffectBaseC* get_parent() override;

  // 29: caches the values at time; when "Enabled" is off (low byte 0) nothing else is
  // read and the rest of the cache keeps its previous values.
  virtual void evaluate(i32 time);

  // The effect that lists this gizmo among its own (null when none does).
  void set_parent_effect(EffectBaseC* effect) { parent_effect_ = effect; }

  // The cache of the last evaluate, in this order.
  std::int32_t enabled = 1;
  ColorC diffuse{1.0f, 1.0f, 1.0f, 1.0f};
  ColorC specular{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity = 1.0f;
  float constant_attenuation = 1.0f;
  float linear_attenuation = 0.0f;
  float quadratic_attenuation = 0.0f;

 protected:
  ~LightGizmoC() override = default;

 private:
  EffectBaseC* parent_effect_ = nullptr;
};
