/*
 * Converts a morph key to and from a version 1 record: version byte, time, seven floats, a 16-bit
 * count and that many raw floats. Nothing in the record names the fields, so save and load must
 * keep the same order. Loading fills a local key first, so a rejected or failed record leaves this
 * one unchanged.
 */
#include "wzr/tracks/morph_key.h"

#include <algorithm>

#include "wzr/scene_records.h"

using namespace wzr;

u32 MorphKeyC::save(ChunkSaverC* saver) const {
  write_u8(saver, 1);
  write_i32(saver, time);
  write_f32(saver, tension);
  write_f32(saver, unused_a);
  write_f32(saver, unused_b);
  write_f32(saver, in_weight_incoming);
  write_f32(saver, in_weight_outgoing);
  write_f32(saver, out_weight_incoming);
  write_f32(saver, out_weight_outgoing);
  // A longer list is cut so that the count matches the data after it: 70000 weights are stored as
  // the first 65535.
  const std::size_t count = std::min<std::size_t>(weights.size(), 0xFFFF);
  u32 status = write_u16(saver, static_cast<std::uint16_t>(count));
  if (count > 0) {
    status = saver->write(weights.data(), static_cast<u32>(count * sizeof(float)));
  }
  return status;
}

u32 MorphKeyC::load(ChunkLoaderC* loader, bool& accepted) {
  accepted = false;
  std::uint8_t version = 0;
  u32 status = read_u8(loader, version);
  // Another version can return CHUNK_OK, so callers must check accepted as well as the status.
  if (status != CHUNK_OK || version != 1) {
    return status;
  }
  MorphKeyC key;
  read_i32(loader, key.time);
  read_f32(loader, key.tension);
  read_f32(loader, key.unused_a);
  read_f32(loader, key.unused_b);
  read_f32(loader, key.in_weight_incoming);
  read_f32(loader, key.in_weight_outgoing);
  read_f32(loader, key.out_weight_incoming);
  read_f32(loader, key.out_weight_outgoing);
  std::uint16_t count = 0;
  status = read_u16(loader, count);
  if (status == CHUNK_OK && count > 0) {
    key.weights.resize(count);
    status = loader->read(key.weights.data(), static_cast<u32>(count * sizeof(float)));
  }
  if (status == CHUNK_OK) {
    *this = std::move(key);
    accepted = true;
  }
  return status;
}
