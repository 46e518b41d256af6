// Cross arrays ("crossarray->Name"): a small line marker at every face corner of the
// node's mesh, coloured by the mesh's colour faces when it has colours. Marker types:
// 0 a point, 1 a dash along x, 2 three axes, 3 a square, 4 a cube, 5 an arrow along
// x, 6 a diagonal cross, 7 a V; other types draw nothing. Custom attributes: "color_",
// "size_" (half size), "type_".
#pragma once

#include "wzr/scene/item_attributes.h"
#include "wzr/scene/scene_item.h"

class CrossArrayItemC : public SceneItemC {
 public:
  static constexpr std::int32_t kTypeCount = 8;

  CrossArrayItemC();

  void bind_custom_attributes() override;
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;
  void draw(const ItemDrawArgsC& args) override;
  void build_array(const ItemDrawArgsC&) override {}
  bool fill_array(const ItemDrawArgsC&) override { return false; }

  const ItemAttributesC& get_attributes() const { return attributes_; }

  // A marker type's OpenGL primitive and its vertices as offsets from the corner, for
  // a size; empty for types without a marker.
  struct MarkerC {
    std::uint32_t primitive = 0;
    std::vector<Vector3C> offsets;
  };
  static MarkerC marker(std::int32_t type, float size);

 private:
  ItemAttributesC attributes_;
  ColorC color_{1.0f, 1.0f, 1.0f, 1.0f};
  float size_ = 1.0f;
  std::int32_t type_ = 0;
};
