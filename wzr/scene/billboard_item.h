// Billboards ("billboard->Name"): one camera-facing quad centred on every vertex of the
// node's mesh, refilled at every refresh so the quads keep facing the camera. Custom
// attributes: "color_on" and "color_" (one colour for every quad instead of the
// mesh's vertex colours), "size_x" and "size_y" (half width and half height),
// "angle" (roll of the quads, degrees).
#pragma once

#include "wzr/scene/item_attributes.h"
#include "wzr/scene/scene_item.h"

class BillboardItemC : public SceneItemC {
 public:
  BillboardItemC();

  void bind_custom_attributes() override;
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;
  void draw(const ItemDrawArgsC& args) override;
  void build_array(const ItemDrawArgsC& args) override;
  bool fill_array(const ItemDrawArgsC& args) override;

  const ItemAttributesC& get_attributes() const { return attributes_; }

 private:
  ItemAttributesC attributes_;
  bool color_on_ = false;
  ColorC color_{1.0f, 1.0f, 1.0f, 1.0f};
  float size_x_ = 100.0f;
  float size_y_ = 100.0f;
  float angle_ = 0.0f;
};
