/*
 * Keeps a light's fields and its gizmo's parameters in step, and stores the light as chunks. The
 * gizmo is the source: evaluate copies its values over the fields, so the diffuse and intensity
 * setters write to both. Loading fills a fresh gizmo, puts it in place of the old one and then
 * evaluates at time 0, which brings the loaded values into the fields.
 */
#include "wzr/scene/light.h"

#include <string>

#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "wzr/scene_records.h"

using namespace wzr;

namespace {

// The gizmo's name carries at most this much of the light's.
constexpr std::size_t kMaxLightNameInGizmo = 199;

ModulePtr<LightGizmoC> new_light_gizmo(const std::string& light_name) {
  ModulePtr<LightGizmoC> gizmo(new LightGizmoC());
  gizmo->set_name(("Light: " + light_name).c_str());
  return gizmo;
}

// The value is set at time 0; without a gizmo the call does nothing. The cast relies on the
// DIFFUSE parameter being a ColorParamC.
void set_gizmo_diffuse(LightGizmoC* gizmo, const ColorC& colour) {
  if (gizmo != nullptr) {
    static_cast<ColorParamC*>(gizmo->get_parameter(LightGizmoC::DIFFUSE))->set_val(0, colour);
  }
}

void set_gizmo_intensity(LightGizmoC* gizmo, float intensity) {
  if (gizmo != nullptr) {
    static_cast<FloatParamC*>(gizmo->get_parameter(LightGizmoC::INTENSITY))->set_val(0, intensity);
  }
}

}  // namespace

LightC::LightC() : gizmo_(new LightGizmoC()) {}

void LightC::set_name(std::string_view name) {
  SceneObjectC::set_name(name);
  if (gizmo_ != nullptr) {
    // substr stops at the end of a shorter name. A name of 250 characters gives a gizmo name of
    // 206: the 7 of the prefix and the first 199.
    gizmo_->set_name(("Light: " + std::string(name.substr(0, kMaxLightNameInGizmo))).c_str());
  }
}

void LightC::set_diffuse(const ColorC& c) {
  diffuse_ = c;
  // Without this the next evaluate would put the gizmo's old colour back into diffuse_.
  set_gizmo_diffuse(gizmo_.get(), c);
}

void LightC::set_intensity(float intensity) {
  intensity_ = intensity;
  set_gizmo_intensity(gizmo_.get(), intensity);
}

u32 LightC::save(ChunkSaverC* saver) {
  saver->begin_chunk(0x1000, 2);
  save_base_record(saver);
  saver->end_chunk();
  saver->begin_chunk(0x1001, 2);
  write_vec3(saver, position_);
  saver->end_chunk();
  save_track_chunk(saver, 0x2000, 2, position_track_);
  // Colours, intensity, switch and attenuation have no record of their own here; they are stored
  // through the gizmo's chunk.
  if (gizmo_ != nullptr) {
    saver->begin_chunk(0x3000, 2);
    gizmo_->save(saver);
    saver->end_chunk();
  }
  return saver->get_status();
}

u32 LightC::load(ChunkLoaderC* loader) {
  // The chunks fill this local gizmo while gizmo_ still holds the old one, so the version 1 branch
  // below writes to it directly instead of calling set_diffuse and set_intensity.
  ModulePtr<LightGizmoC> gizmo = new_light_gizmo(get_name());
  const u32 status = load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    switch (id) {
      case 0x1000:
        return version <= 2 ? load_base_record(loader) : CHUNK_OK;
      case 0x1001:
        if (version == 1) {
          // The older record carries colour and intensity itself; they become the
          // gizmo's values at time 0, as a scene file's would.
          Vector3C colour;
          float intensity = 1.0f;
          read_vec3(loader, position_);
          read_vec3(loader, colour);
          const u32 result = read_f32(loader, intensity);
          // Colour and intensity reach the gizmo only if the last read succeeded; position_ has
          // been read into directly by then.
          if (result == CHUNK_OK) {
            set_gizmo_diffuse(gizmo.get(), ColorC(colour.x, colour.y, colour.z, 1.0f));
            set_gizmo_intensity(gizmo.get(), intensity);
          }
          return result;
        }
        return version == 2 ? read_vec3(loader, position_) : CHUNK_OK;
      case 0x2000:
        return version <= 2 ? load_track_chunk(loader, position_track_) : CHUNK_OK;
      case 0x3000:
        return version == 2 ? gizmo->load(loader) : CHUNK_OK;
      default:
        return CHUNK_OK;
    }
  });
  // Must come before evaluate, which reads gizmo_.
  gizmo_ = std::move(gizmo);
  evaluate(0, 0);
  return status;
}

void LightC::evaluate(std::int32_t scene_time, std::int32_t) {
  if (gizmo_ != nullptr) {
    gizmo_->evaluate(scene_time);
    enabled_ = gizmo_->enabled;
    diffuse_ = gizmo_->diffuse;
    specular_ = gizmo_->specular;
    intensity_ = gizmo_->intensity;
    constant_attenuation_ = gizmo_->constant_attenuation;
    linear_attenuation_ = gizmo_->linear_attenuation;
    quadratic_attenuation_ = gizmo_->quadratic_attenuation;
  }
  if (position_track_ != nullptr) {
    position_ = position_track_->evaluate(scene_time);
  }
}
