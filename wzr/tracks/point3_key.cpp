/*
 * Stores a vector key as a version byte, the value, the time and five floats, and reads it back in
 * that order through a local key, which replaces this one on success.
 */
#include "wzr/tracks/point3_key.h"

#include "wzr/scene_records.h"

using namespace wzr;

u32 Point3KeyC::save(ChunkSaverC* saver) const {
  write_u8(saver, 1);
  write_vec3(saver, value);
  write_i32(saver, time);
  write_f32(saver, ease_in);
  write_f32(saver, ease_out);
  write_f32(saver, tension);
  write_f32(saver, continuity);
  return write_f32(saver, bias);
}

u32 Point3KeyC::load(ChunkLoaderC* loader, bool& accepted) {
  accepted = false;
  std::uint8_t version = 0;
  u32 status = read_u8(loader, version);
  if (status != CHUNK_OK || version != 1) {
    return status;
  }
  Point3KeyC key;
  read_vec3(loader, key.value);
  read_i32(loader, key.time);
  read_f32(loader, key.ease_in);
  read_f32(loader, key.ease_out);
  read_f32(loader, key.tension);
  read_f32(loader, key.continuity);
  status = read_f32(loader, key.bias);
  // The copy also resets both tangents to their defaults, so the track must be prepared
  // afterwards.
  if (status == CHUNK_OK) {
    *this = key;
    accepted = true;
  }
  return status;
}
