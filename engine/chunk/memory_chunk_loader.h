// The chunk reader for a document already in memory (the player's embedded document,
// or bytes a test or tool has at hand). The block is not copied and must outlive the
// reader. Positions are clamped to the block; a single byte after the last chunk
// counts as the end of the data.
#pragma once

#include "engine/chunk/chunk_reader.h"

class MemoryChunkLoaderC : public ChunkReaderC {
 public:
  explicit MemoryChunkLoaderC(ClassRegistryC* registry) : ChunkReaderC(registry, true) {}
  // 3 for a null block with a non-zero size; 6 when the magic does not match (the
  // block is forgotten again); 0 otherwise, with a fresh read as after open.
  virtual u32 open_memory(const void* data, u32 size, const char* magic, u32 magic_length) {
    return read_memory(data, size, magic, magic_length);
  }
};
