// A light of an imported scene: position (animated by a track), colours, intensity
// and attenuation. Lights are kept in the importer's light list, never in the tree.
// The animated light parameters (the light gizmo) join with the player effect; until
// then the colour and intensity read from the scene file are kept here.
#pragma once

#include <cstdint>
#include <memory>

#include "animation/math/color.h"
#include "animation/math/vector3.h"
#include "wzr/scene/scene_object.h"
#include "wzr/tracks/point3_track.h"

class LightC : public SceneObjectC {
 public:
  std::int32_t get_type() const override { return SCENE_TYPE_LIGHT; }
  u32 save(ChunkSaverC* saver) override;
  // Ends by evaluating the light at time 0.
  u32 load(ChunkLoaderC* loader) override;
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;

  void set_position(const Vector3C& v) { position_ = v; }
  const Vector3C& get_position() const { return position_; }
  void set_diffuse(const ColorC& c) { diffuse_ = c; }
  const ColorC& get_diffuse() const { return diffuse_; }
  void set_specular(const ColorC& c) { specular_ = c; }
  const ColorC& get_specular() const { return specular_; }
  void set_position_track(std::unique_ptr<Point3TrackC> track) { position_track_ = std::move(track); }
  Point3TrackC* get_position_track() const { return position_track_.get(); }

  void set_intensity(float intensity) { intensity_ = intensity; }
  float get_intensity() const { return intensity_; }
  std::int32_t get_enabled() const { return enabled_; }
  float get_constant_attenuation() const { return constant_attenuation_; }
  float get_linear_attenuation() const { return linear_attenuation_; }
  float get_quadratic_attenuation() const { return quadratic_attenuation_; }

 private:
  std::int32_t enabled_ = 1;
  Vector3C position_;
  ColorC diffuse_{1.0f, 1.0f, 1.0f, 1.0f};
  ColorC specular_{1.0f, 1.0f, 1.0f, 1.0f};
  float intensity_ = 1.0f;
  float constant_attenuation_ = 1.0f;
  float linear_attenuation_ = 0.0f;
  float quadratic_attenuation_ = 0.0f;
  std::unique_ptr<Point3TrackC> position_track_;
};
