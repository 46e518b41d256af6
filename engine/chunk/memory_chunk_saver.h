// The chunk writer that builds a document in memory: the authoring tools save through
// it, and the file writer uses it to assemble a whole document before the file is
// replaced. Sizes are patched into each header when its chunk ends.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/chunk/chunk_saver.h"

class MemoryChunkSaverC : public ChunkSaverC {
 public:
  MemoryChunkSaverC() = default;
  ~MemoryChunkSaverC() override;
  // Starts a new output (file_name is ignored) holding the magic bytes.
  u32 open(const char* file_name, const char* magic, u32 magic_length) override;
  u32 close() override;
  u32 begin_chunk(u32 id, u32 version) override;
  u32 end_chunk() override;
  u32 write(const void* data, u32 size) override;
  u32 write_string(const char* text) override;
  u32 get_status() override;

  // The bytes written so far (the whole document after a successful close).
  const std::vector<std::uint8_t>& get_bytes() const { return bytes_; }
  u32 get_chunk_depth() const { return static_cast<u32>(chunk_starts_.size()); }

 private:
  // 5 (sticky) when the output would no longer fit the 32-bit positions readers use.
  bool reserve_room(u32 size);
  void append_u32(u32 value);

  std::vector<std::uint8_t> bytes_;
  std::vector<std::size_t> chunk_starts_;  // header offsets of the open chunks
  u32 status_ = 0;
  bool open_ = false;
};
