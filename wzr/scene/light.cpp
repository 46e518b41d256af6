#include "wzr/scene/light.h"

#include "wzr/chunk_fields.h"

using namespace wzr;

u32 LightC::save(ChunkSaverC* saver) {
  saver->begin_chunk(0x1000, 2);
  save_base_record(saver);
  saver->end_chunk();
  // The record form that carries colour and intensity itself, for as long as the
  // light has no gizmo record of its own.
  saver->begin_chunk(0x1001, 1);
  write_vec3(saver, position_);
  write_vec3(saver, Vector3C(diffuse_.r, diffuse_.g, diffuse_.b));
  write_f32(saver, intensity_);
  saver->end_chunk();
  save_track_chunk(saver, 0x2000, 2, position_track_);
  return saver->get_status();
}

u32 LightC::load(ChunkLoaderC* loader) {
  const u32 status = load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    switch (id) {
      case 0x1000:
        return version <= 2 ? load_base_record(loader) : CHUNK_OK;
      case 0x1001:
        if (version == 1) {
          Vector3C colour;
          read_vec3(loader, position_);
          read_vec3(loader, colour);
          const u32 result = read_f32(loader, intensity_);
          if (result == CHUNK_OK) {
            diffuse_ = ColorC(colour.x, colour.y, colour.z, diffuse_.a);
          }
          return result;
        }
        return version == 2 ? read_vec3(loader, position_) : CHUNK_OK;
      case 0x2000:
        return version <= 2 ? load_track_chunk(loader, position_track_) : CHUNK_OK;
      default:
        return CHUNK_OK;
    }
  });
  evaluate(0, 0);
  return status;
}

void LightC::evaluate(std::int32_t scene_time, std::int32_t) {
  if (position_track_ != nullptr) {
    position_ = position_track_->evaluate(scene_time);
  }
}
