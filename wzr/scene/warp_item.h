// Warps ("warp->Name"): the node's mesh with its positions deformed about an origin by a
// numbered function of the effect's time, refilled at every refresh. Function 2 is a
// wave along x that lifts z: z + param01 × sin(x × 2π / param02 + (e − timeshift) ×
// speed × 0.002); other numbers leave the mesh as it is. Custom attributes:
// "_function", "_origin_x/y/z", "_timeshift" (ticks), "_speed", "_param01" to
// "_param08" (03 to 08 are kept for functions to come).
#pragma once

#include <array>

#include "wzr/scene/item_attributes.h"
#include "wzr/scene/scene_item.h"

class WarpItemC : public SceneItemC {
 public:
  static constexpr std::int32_t kWave = 2;

  WarpItemC();

  void bind_custom_attributes() override;
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;
  bool fill_array(const ItemDrawArgsC& args) override;

  const ItemAttributesC& get_attributes() const { return attributes_; }
  // Where the deformation at effect time e moves the point p.
  Vector3C deform(const Vector3C& p, std::int32_t effect_time) const;

 private:
  ItemAttributesC attributes_;
  std::int32_t function_ = 1;
  Vector3C origin_;
  std::int32_t time_shift_ = 0;
  float speed_ = 1.0f;
  std::array<float, 8> params_{};
};
