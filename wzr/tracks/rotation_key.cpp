/*
 * Saves a rotation key as a version 2 record and loads versions 1 and 2, going through the fields
 * in the same order both ways.
 */
#include "wzr/tracks/rotation_key.h"

#include "wzr/scene_records.h"

using namespace wzr;

u32 RotationKeyC::save(ChunkSaverC* saver) const {
  write_u8(saver, 2);
  write_vec3(saver, axis);
  write_f32(saver, angle);
  write_i32(saver, turns);
  write_i32(saver, time);
  write_f32(saver, ease_in);
  write_f32(saver, ease_out);
  write_f32(saver, tension);
  write_f32(saver, continuity);
  return write_f32(saver, bias);
}

u32 RotationKeyC::load(ChunkLoaderC* loader, bool& accepted) {
  accepted = false;
  std::uint8_t version = 0;
  u32 status = read_u8(loader, version);
  if (status != CHUNK_OK || (version != 1 && version != 2)) {
    return status;
  }
  RotationKeyC key;
  read_vec3(loader, key.axis);
  read_f32(loader, key.angle);
  // Version 1 goes straight from angle to time, so reading turns there would shift the later
  // fields by four bytes; turns then stays 0.
  if (version == 2) {
    read_i32(loader, key.turns);
  }
  read_i32(loader, key.time);
  read_f32(loader, key.ease_in);
  read_f32(loader, key.ease_out);
  read_f32(loader, key.tension);
  read_f32(loader, key.continuity);
  status = read_f32(loader, key.bias);
  // value and both controls come back as defaults until the track is prepared.
  if (status == CHUNK_OK) {
    *this = key;
    accepted = true;
  }
  return status;
}
