/*
 * Writes a camera as versioned chunks, reads them back and moves it to a scene time. Plain values
 * and tracks sit side by side: evaluate overwrites position, target and roll from whichever tracks
 * exist, so save records the values last evaluated, set or loaded. Field of view and the clipping
 * planes have no track and stay as set.
 */
#include "wzr/scene/camera.h"

#include "wzr/scene_records.h"

using namespace wzr;

u32 CameraC::save(ChunkSaverC* saver) {
  saver->begin_chunk(0x1000, 2);
  save_base_record(saver);
  saver->end_chunk();
  saver->begin_chunk(0x1001, 2);
  write_vec3(saver, position_);
  write_vec3(saver, target_position_);
  write_f32(saver, roll_);
  write_f32(saver, field_of_view_);
  write_f32(saver, near_);
  write_f32(saver, far_);
  saver->end_chunk();
  save_track_chunk(saver, 0x2000, 2, position_track_);
  save_track_chunk(saver, 0x2001, 2, target_track_);
  save_track_chunk(saver, 0x2002, 2, roll_track_);
  return saver->get_status();
}

u32 CameraC::load(ChunkLoaderC* loader) {
  return load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    // A chunk of another version counts as success and leaves its fields as they were.
    if (version != 2) {
      return CHUNK_OK;
    }
    switch (id) {
      case 0x1000:
        return load_base_record(loader);
      case 0x1001:
        // The values carry no tags, so this order must match the writes in save.
        read_vec3(loader, position_);
        read_vec3(loader, target_position_);
        read_f32(loader, roll_);
        read_f32(loader, field_of_view_);
        read_f32(loader, near_);
        return read_f32(loader, far_);
      case 0x2000:
        return load_track_chunk(loader, position_track_);
      case 0x2001:
        return load_track_chunk(loader, target_track_);
      case 0x2002:
        return load_track_chunk(loader, roll_track_);
      default:
        return CHUNK_OK;
    }
  });
}

void CameraC::evaluate(std::int32_t scene_time, std::int32_t) {
  if (position_track_ != nullptr) {
    position_ = position_track_->evaluate(scene_time);
  }
  if (target_track_ != nullptr) {
    target_position_ = target_track_->evaluate(scene_time);
  }
  if (roll_track_ != nullptr) {
    roll_ = roll_track_->evaluate(scene_time);
  }
}
