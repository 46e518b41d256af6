// The chunk reader for a document already in memory (the player's embedded document,
// or bytes a test or tool has at hand). The block is not copied and must outlive the
// reader. Positions are clamped to the block; a single byte after the last chunk
// counts as the end of the data.
#pragma once

#include "engine/chunk/file_chunk_loader.h"

class MemoryChunkLoaderC : public FileChunkLoaderC {
 public:
  explicit MemoryChunkLoaderC(ClassRegistryC* registry);
  ~MemoryChunkLoaderC() override;
  u32 close() override;
  u32 open_chunk() override;
  u32 pop_chunk() override;
  u32 close_chunk() override;
  u32 read(void* buffer, u32 size) override;
  u32 get_size() override;
  u32 get_position() override;
  // 3 for a null block with a non-zero size; 6 when the magic does not match (the
  // block is forgotten again); 0 otherwise, with a fresh read as after open.
  virtual u32 open_memory(const void* data, u32 size, const char* magic, u32 magic_length);

 private:
  void seek(u32 position);

  const unsigned char* data_ = nullptr;
  u32 size_ = 0;
  u32 position_ = 0;
  u32 end_position_ = 0;  // close_chunk reaching it means the end of the data
  bool open_ = false;
};
