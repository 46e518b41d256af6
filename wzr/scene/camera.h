// A camera of an imported scene: eye and target positions, roll, field of view and
// clipping planes, each position animated by its own track. Cameras live in the
// importer's camera list; a CameraItemC places each one in the node tree.
#pragma once

#include <cstdint>
#include <memory>

#include "animation/math/matrix3.h"
#include "animation/math/vector3.h"
#include "wzr/scene/scene_object.h"
#include "wzr/tracks/float_track.h"
#include "wzr/tracks/point3_track.h"
#include "wzr/tracks/rotation_track.h"

class CameraC : public SceneObjectC {
 public:
  CameraC() { target_matrix_.set_identity(); }

  std::int32_t get_type() const override { return SCENE_TYPE_CAMERA; }
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;
  // Tracks give position, target position and roll, each when present.
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;

  void set_position(const Vector3C& v) { position_ = v; }
  const Vector3C& get_position() const { return position_; }
  void set_target_position(const Vector3C& v) { target_position_ = v; }
  const Vector3C& get_target_position() const { return target_position_; }
  void set_roll(float roll) { roll_ = roll; }
  float get_roll() const { return roll_; }
  void set_field_of_view(float fov) { field_of_view_ = fov; }
  float get_field_of_view() const { return field_of_view_; }
  void set_near(float near_plane) { near_ = near_plane; }
  float get_near() const { return near_; }
  void set_far(float far_plane) { far_ = far_plane; }
  float get_far() const { return far_; }
  void set_position_track(std::unique_ptr<Point3TrackC> track) { position_track_ = std::move(track); }
  Point3TrackC* get_position_track() const { return position_track_.get(); }
  void set_target_track(std::unique_ptr<Point3TrackC> track) { target_track_ = std::move(track); }
  Point3TrackC* get_target_track() const { return target_track_.get(); }
  void set_roll_track(std::unique_ptr<FloatTrackC> track) { roll_track_ = std::move(track); }
  FloatTrackC* get_roll_track() const { return roll_track_.get(); }
  // The camera's own rotation track as an ASCII export gives it. Neither drawn nor
  // stored: the scene converter turns it into the roll track.
  void set_rotation_track(std::unique_ptr<RotationTrackC> track) { rotation_track_ = std::move(track); }
  RotationTrackC* get_rotation_track() const { return rotation_track_.get(); }
  void set_target_matrix(const Matrix3C& matrix) { target_matrix_ = matrix; }
  const Matrix3C& get_target_matrix() const { return target_matrix_; }

 private:
  Vector3C position_;
  Vector3C target_position_{0.0f, 0.0f, 1.0f};
  float roll_ = 0.0f;
  float field_of_view_ = 0.0f;
  float near_ = 0.0f;
  float far_ = 1.0f;
  std::unique_ptr<Point3TrackC> position_track_;
  std::unique_ptr<Point3TrackC> target_track_;
  std::unique_ptr<FloatTrackC> roll_track_;
  std::unique_ptr<RotationTrackC> rotation_track_;
  Matrix3C target_matrix_;
};
