// Point clouds ("pnoise->Name"): a fixed cloud of points scattered by the module's
// random generator from a seed, inside ±scale on each axis of the node; the mesh is
// not used. Custom attributes: "scale_x", "scale_y", "scale_z", "seed", "color_",
// "density" (number of points).
#pragma once

#include <memory>

#include "wzr/scene/item_attributes.h"
#include "wzr/scene/item_random.h"
#include "wzr/scene/scene_item.h"

class PointNoiseItemC : public SceneItemC {
 public:
  // The most points one draw emits, whatever the density says (it comes from the
  // document).
  static constexpr std::int32_t kMaxPoints = 1 << 21;

  // Its draws scatter the points with random.
  explicit PointNoiseItemC(std::shared_ptr<ItemRandomC> random);

  void bind_custom_attributes() override;
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;
  void draw(const ItemDrawArgsC& args) override;
  void build_array(const ItemDrawArgsC&) override {}
  bool fill_array(const ItemDrawArgsC&) override { return false; }

  const ItemAttributesC& get_attributes() const { return attributes_; }
  // The points one draw emits, in order.
  void points(std::vector<Vector3C>& out) const;

 private:
  template <typename Emit>
  void for_each_point(Emit&& emit) const;

  ItemAttributesC attributes_;
  std::int32_t scale_x_ = 100;
  std::int32_t scale_y_ = 100;
  std::int32_t scale_z_ = 0;
  std::shared_ptr<ItemRandomC> random_;
  std::int32_t seed_ = 0;
  ColorC color_{1.0f, 1.0f, 1.0f, 1.0f};
  std::int32_t density_ = 100;
};
