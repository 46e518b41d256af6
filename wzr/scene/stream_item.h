// Streams ("stream->Name"): threads of camera-facing flares that climb the node's z
// axis over time, scattered by the module's random generator from a seed the item
// draws when it is made. Draws no mesh. Custom attributes: "flares" (per thread),
// "speed", "threads", "color_on" and "color_", "size_x" and "size_y" (half width and
// height), "angle" (roll, degrees), "texture" (an image file), "length_", "radius_",
// "time_scale", "time_shift".
#pragma once

#include <memory>

#include "wzr/scene/item_attributes.h"
#include "wzr/scene/item_random.h"
#include "wzr/scene/scene_item.h"

class StreamItemC : public SceneItemC {
 public:
  // The most threads a stream has: one per origin of its table. More threads reuse the
  // origins in turn.
  static constexpr int kOriginCount = 16;
  // The most flares one draw emits, whatever the attributes say (they come from the
  // document).
  static constexpr std::int64_t kMaxFlares = std::int64_t{1} << 20;

  // Draws its seed from random, which its draws then use too.
  explicit StreamItemC(std::shared_ptr<ItemRandomC> random);

  void bind_custom_attributes() override;
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;
  void draw(const ItemDrawArgsC& args) override;
  void build_array(const ItemDrawArgsC&) override {}
  bool fill_array(const ItemDrawArgsC&) override { return false; }

  const ItemAttributesC& get_attributes() const { return attributes_; }
  std::uint32_t get_seed() const { return seed_; }
  // The flare positions one draw at a scene time emits, in order, before the corner
  // offsets: what draw passes to OpenGL.
  void flare_centres(std::int32_t scene_time, std::vector<Vector3C>& out) const;

 private:
  template <typename Emit>
  void for_each_flare(std::int32_t scene_time, Emit&& emit) const;

  ItemAttributesC attributes_;
  std::int32_t flares_ = 100;
  std::int32_t speed_ = 40;
  std::int32_t threads_ = 8;
  bool color_on_ = false;
  ColorC color_{1.0f, 1.0f, 1.0f, 1.0f};
  float size_x_ = 100.0f;
  float size_y_ = 100.0f;
  float angle_ = 0.0f;
  FileHandleC* texture_ = nullptr;  // not owned
  float length_ = 500.0f;
  float radius_ = 1.0f;
  float time_scale_ = 1.0f;
  float time_shift_ = 0.0f;
  std::shared_ptr<ItemRandomC> random_;
  std::uint32_t seed_ = 0;
};
