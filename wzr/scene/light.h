// A light of an imported scene: position (animated by a track), colours, intensity
// and attenuation. Lights are kept in the importer's light list, never in the tree.
// Switch, colours, intensity and attenuation are animated parameters of the light's
// own gizmo (LightGizmoC), which every evaluation copies into the light.
#pragma once

#include <cstdint>
#include <memory>

#include "animation/math/color.h"
#include "animation/math/vector3.h"
#include "wzr/gizmos/light_gizmo.h"
#include "wzr/scene/scene_object.h"
#include "wzr/tracks/point3_track.h"

class LightC : public SceneObjectC {
 public:
  // Creates the light's gizmo, named "Light".
  LightC();

  std::int32_t get_type() const override { return SCENE_TYPE_LIGHT; }
  // The gizmo is renamed "Light: <name>" with the light.
  void set_name(std::string_view name) override;
  u32 save(ChunkSaverC* saver) override;
  // Ends by evaluating the light at time 0.
  u32 load(ChunkLoaderC* loader) override;
  // The gizmo at scene_time gives switch, colours, intensity and attenuation; the
  // position track gives the position.
  void evaluate(std::int32_t scene_time, std::int32_t effect_time) override;

  void set_position(const Vector3C& v) { position_ = v; }
  const Vector3C& get_position() const { return position_; }
  // The colour and intensity a scene file gives go into the gizmo at time 0 as well.
  void set_diffuse(const ColorC& c);
  const ColorC& get_diffuse() const { return diffuse_; }
  void set_specular(const ColorC& c) { specular_ = c; }
  const ColorC& get_specular() const { return specular_; }
  void set_position_track(std::unique_ptr<Point3TrackC> track) { position_track_ = std::move(track); }
  Point3TrackC* get_position_track() const { return position_track_.get(); }

  LightGizmoC* get_light_gizmo() const { return gizmo_.get(); }
  void set_light_gizmo(ModulePtr<LightGizmoC> gizmo) { gizmo_ = std::move(gizmo); }

  void set_intensity(float intensity);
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
  ModulePtr<LightGizmoC> gizmo_;
};
