// A node of an imported scene's tree: a geometry node or a helper, with its static
// transform, its animation tracks, the mesh and material it shows, morph targets, and
// the interleaved vertex array it is drawn from. Item kinds other than plain derive
// from it and build their own arrays.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/math/color.h"
#include "animation/math/quat.h"
#include "animation/math/vector3.h"
#include "wzr/scene/scene_object.h"
#include "wzr/tracks/morph_track.h"
#include "wzr/tracks/point3_track.h"
#include "wzr/tracks/rotation_track.h"

class DeviceListC;
class DeviceObjectC;
class ItemRandomC;
class MeshC;
class TimeBaseC;

// Interleaved array formats and primitives, with OpenGL's values.
inline constexpr std::uint32_t ARRAY_N3F_V3F = 0x2A25;
inline constexpr std::uint32_t ARRAY_C4F_N3F_V3F = 0x2A26;
inline constexpr std::uint32_t ARRAY_T2F_N3F_V3F = 0x2A2B;
inline constexpr std::uint32_t ARRAY_T2F_C4F_N3F_V3F = 0x2A2C;
inline constexpr std::uint32_t PRIMITIVE_TRIANGLES = 4;

// What the player effect hands to a node's refresh and draw: its device, this frame's
// scene time (scene ticks) and effect time (document ticks), the device list and the
// time base.
struct ItemDrawArgsC {
  DeviceObjectC* device = nullptr;
  std::int32_t scene_time = 0;
  std::int32_t effect_time = 0;
  DeviceListC* device_list = nullptr;
  TimeBaseC* time_base = nullptr;
};

// Helper classes named by "*HELPER_CLASS".
inline constexpr std::uint8_t HELPER_NONE = 0;

class SceneItemC : public SceneObjectC {
 public:
  SceneItemC() = default;

  std::int32_t get_type() const override { return SCENE_TYPE_ITEM; }
  // Saving evaluates the node at time 0 first, so the stored static values are the
  // tracks' values at 0.
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;

  void set_position(const Vector3C& v) { position_ = v; }
  const Vector3C& get_position() const { return position_; }
  void set_scale(const Vector3C& v) { scale_ = v; }
  const Vector3C& get_scale() const { return scale_; }
  void set_scale_axis(const QuatC& q) { scale_axis_ = q; }
  const QuatC& get_scale_axis() const { return scale_axis_; }
  void set_rotation(const QuatC& q) { rotation_ = q; }
  const QuatC& get_rotation() const { return rotation_; }
  void set_position_track(std::unique_ptr<Point3TrackC> track) { position_track_ = std::move(track); }
  Point3TrackC* get_position_track() const { return position_track_.get(); }
  void set_rotation_track(std::unique_ptr<RotationTrackC> track) { rotation_track_ = std::move(track); }
  RotationTrackC* get_rotation_track() const { return rotation_track_.get(); }
  void set_scale_track(std::unique_ptr<Point3TrackC> track) { scale_track_ = std::move(track); }
  Point3TrackC* get_scale_track() const { return scale_track_.get(); }
  void set_scale_axis_track(std::unique_ptr<RotationTrackC> track) {
    scale_axis_track_ = std::move(track);
  }
  RotationTrackC* get_scale_axis_track() const { return scale_axis_track_.get(); }
  void set_morph_track(std::unique_ptr<MorphTrackC> track) { morph_track_ = std::move(track); }
  MorphTrackC* get_morph_track() const { return morph_track_.get(); }
  void set_wire_color(const ColorC& c) { wire_color_ = c; }
  const ColorC& get_wire_color() const { return wire_color_; }
  void set_mesh_index(std::int32_t index) { mesh_index_ = index; }
  std::int32_t get_mesh_index() const { return mesh_index_; }
  void set_material_index(std::int32_t index) { material_index_ = index; }
  std::int32_t get_material_index() const { return material_index_; }
  bool has_morph() const { return morph_track_ != nullptr; }
  // Null out of range.
  const std::vector<Vector3C>* get_morph_target(std::int32_t index) const;
  MorphTargetList& get_morph_targets() { return morph_targets_; }
  const MorphTargetList& get_morph_targets() const { return morph_targets_; }
  void set_helper_class(std::uint8_t helper_class) { helper_class_ = helper_class; }
  std::uint8_t get_helper_class() const { return helper_class_; }

  // Builds the draw array when it is missing and refills it when the node changed
  // or morphs; false when nothing was done. Called inside the node's transform.
  virtual bool refresh_array(const ItemDrawArgsC& args);
  // Draws the array with the OpenGL state the drawing mode set; item kinds draw in
  // their own ways.
  virtual void draw(const ItemDrawArgsC& args);
  virtual void build_array(const ItemDrawArgsC& args);
  virtual void free_array();
  virtual bool fill_array(const ItemDrawArgsC& args);

  const std::vector<float>& get_array() const { return array_; }
  std::uint32_t get_array_format() const { return array_format_; }
  std::uint32_t get_primitive() const { return primitive_; }
  std::uint32_t get_array_vertex_count() const { return array_vertex_count_; }
  bool has_array() const { return array_built_; }

 protected:
  Vector3C get_own_position(std::int32_t time) const override;
  // The mesh that the mesh index names through the owner; null without an owner.
  MeshC* get_mesh() const;
  // The plain draw: the array as it is, with its format and primitive.
  void draw_plain_array() const;

  std::vector<float> array_;
  std::uint32_t array_vertex_count_ = 0;
  std::uint32_t array_format_ = ARRAY_N3F_V3F;
  std::uint32_t primitive_ = PRIMITIVE_TRIANGLES;
  bool array_built_ = false;
  bool needs_build_ = true;
  bool morph_changed_ = false;

 private:
  u32 load_embedded_mesh(ChunkLoaderC* loader, u32 version);
  u32 load_embedded_colours(ChunkLoaderC* loader);
  u32 load_morph_targets(ChunkLoaderC* loader);

  Vector3C position_;
  Vector3C scale_;
  QuatC scale_axis_;
  QuatC rotation_;
  std::unique_ptr<Point3TrackC> position_track_;
  std::unique_ptr<RotationTrackC> rotation_track_;
  std::unique_ptr<Point3TrackC> scale_track_;
  std::unique_ptr<RotationTrackC> scale_axis_track_;
  ColorC wire_color_{0.0f, 0.0f, 0.0f, 1.0f};
  std::int32_t material_index_ = 0;
  std::uint8_t helper_class_ = HELPER_NONE;
  std::int32_t mesh_index_ = 0;
  MorphTargetList morph_targets_;
  std::unique_ptr<MorphTrackC> morph_track_;
  std::vector<Vector3C> morph_blend_;  // kept between frames to spare an allocation
};

// A new scene item of an item kind; unknown kinds give a plain item. The kinds that
// scatter things draw from random, the generator of the module that reads the scene.
std::unique_ptr<SceneItemC> create_scene_item(std::uint8_t kind, const std::shared_ptr<ItemRandomC>& random);
