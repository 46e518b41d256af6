// The abstract chunk writer every stored object saves itself through: each record is
// bracketed by begin_chunk/end_chunk, whose header (id, version, size) is 12 bytes,
// the size counting the header and everything nested. The host supplies writers to
// memory and to files.
#pragma once

#include <cstdint>

#include "animation/chunk/chunk_loader.h"

class ChunkSaverC {
 public:
  virtual ~ChunkSaverC() = default;
  // Starts the output with the given magic bytes (file_name is ignored by writers
  // that do not write files). Returns a status code.
  virtual u32 open(const char* file_name, const char* magic, u32 magic_length) = 0;
  // Finishes the output; fails with 5 while chunks are still open or a write failed.
  virtual u32 close() = 0;
  virtual u32 begin_chunk(u32 id, u32 version) = 0;
  virtual u32 end_chunk() = 0;
  virtual u32 write(const void* data, u32 size) = 0;
  // A u16 length and the characters without terminator; text longer than 65535
  // bytes is refused with 5.
  virtual u32 write_string(const char* text) = 0;
  virtual u32 get_status() = 0;

  template <typename T>
  u32 write_value(const T& value) {
    return write(&value, sizeof(T));
  }
};
