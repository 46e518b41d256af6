// Checked helpers for the fields of stored records: fixed-size integers, floats,
// vectors and quaternions, and counted lists whose stored count is checked against
// the open chunk before anything is allocated. Every loader that reads a stored count
// reads it here. Each returns the reader's or writer's status code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"
#include "animation/math/color.h"
#include "animation/math/quat.h"
#include "animation/math/vector2.h"
#include "animation/math/vector3.h"

inline u32 write_i32(ChunkSaverC* saver, std::int32_t value) { return saver->write(&value, 4); }
inline u32 write_u8(ChunkSaverC* saver, std::uint8_t value) { return saver->write(&value, 1); }
inline u32 write_u16(ChunkSaverC* saver, std::uint16_t value) { return saver->write(&value, 2); }
inline u32 write_f32(ChunkSaverC* saver, float value) { return saver->write(&value, 4); }
inline u32 write_vec3(ChunkSaverC* saver, const Vector3C& v) {
  const float data[3] = {v.x, v.y, v.z};
  return saver->write(data, sizeof data);
}
inline u32 write_vec2(ChunkSaverC* saver, const Vector2C& v) {
  const float data[2] = {v.x, v.y};
  return saver->write(data, sizeof data);
}
inline u32 write_quat(ChunkSaverC* saver, const QuatC& q) {
  const float data[4] = {q.x, q.y, q.z, q.w};
  return saver->write(data, sizeof data);
}

inline u32 read_i32(ChunkLoaderC* loader, std::int32_t& value) { return loader->read(&value, 4); }
inline u32 read_u8(ChunkLoaderC* loader, std::uint8_t& value) { return loader->read(&value, 1); }
inline u32 read_u16(ChunkLoaderC* loader, std::uint16_t& value) { return loader->read(&value, 2); }
inline u32 read_f32(ChunkLoaderC* loader, float& value) { return loader->read(&value, 4); }
inline u32 read_vec3(ChunkLoaderC* loader, Vector3C& v) {
  float data[3] = {};
  const u32 status = loader->read(data, sizeof data);
  if (status == CHUNK_OK) {
    v = Vector3C(data);
  }
  return status;
}
inline u32 read_vec2(ChunkLoaderC* loader, Vector2C& v) {
  float data[2] = {};
  const u32 status = loader->read(data, sizeof data);
  if (status == CHUNK_OK) {
    v = Vector2C(data);
  }
  return status;
}
inline u32 read_quat(ChunkLoaderC* loader, QuatC& q) {
  float data[4] = {};
  const u32 status = loader->read(data, sizeof data);
  if (status == CHUNK_OK) {
    q = QuatC(data[0], data[1], data[2], data[3]);
  }
  return status;
}

// True when count elements of element_size bytes each could be stored in the open
// chunk: a count no larger than this cannot ask for more memory than the chunk holds.
inline bool count_fits_chunk(ChunkLoaderC* loader, std::int64_t count, std::uint64_t element_size) {
  return count >= 0 &&
         static_cast<std::uint64_t>(count) * element_size <= loader->get_chunk_size();
}

// Reads a stored list length (i32) and checks it against what the current chunk can
// hold, so a damaged count never leads to a large allocation: a negative count or one
// whose elements could not fit is a read error.
inline u32 read_list_count(ChunkLoaderC* loader, std::uint32_t element_size, std::uint32_t& count) {
  std::int32_t stored = 0;
  const u32 status = read_i32(loader, stored);
  if (status != CHUNK_OK) {
    return status;
  }
  if (!count_fits_chunk(loader, stored, element_size)) {
    return CHUNK_READ_ERROR;
  }
  count = static_cast<std::uint32_t>(stored);
  return CHUNK_OK;
}

// A counted list of 32-bit values (face indices, smoothing groups), appended to list.
template <typename T>
u32 read_int_list(ChunkLoaderC* loader, std::vector<T>& list) {
  static_assert(sizeof(T) == 4);
  std::uint32_t count = 0;
  u32 status = read_list_count(loader, 4, count);
  if (status != CHUNK_OK || count == 0) {
    return status;
  }
  const std::size_t start = list.size();
  list.resize(start + count);
  status = loader->read(list.data() + start, count * 4);
  if (status != CHUNK_OK) {
    list.resize(start);
  }
  return status;
}

// A counted list of elements of floats_per_element floats each, into out (replaced).
inline u32 read_float_list(ChunkLoaderC* loader, std::uint32_t floats_per_element,
                           std::vector<float>& out) {
  out.clear();
  std::uint32_t count = 0;
  u32 status = read_list_count(loader, 4 * floats_per_element, count);
  if (status != CHUNK_OK) {
    return status;
  }
  out.resize(static_cast<std::size_t>(count) * floats_per_element);
  if (!out.empty()) {
    status = loader->read(out.data(), static_cast<u32>(out.size() * 4));
    if (status != CHUNK_OK) {
      out.clear();
    }
  }
  return status;
}
