// The record loop of the scene's stored objects (nodes, meshes, materials, lights,
// cameras, tracks), with the checked field helpers every one of them reads with.
#pragma once

#include "animation/chunk/chunk_fields.h"
#include "animation/chunk/chunk_records.h"

namespace wzr {

// The chunk loop every record uses: read_chunk is called for each chunk with its id
// and version and returns a status; unknown chunks are left to close_chunk. A result
// of 1 ends the loop as success.
template <typename ReadChunk>
u32 load_chunks(ChunkLoaderC* loader, ReadChunk&& read_chunk) {
  const u32 result = read_chunk_records(loader, "Load Scene", DamagedRecord::stop, read_chunk);
  return result == CHUNK_END ? CHUNK_OK : result;
}

}  // namespace wzr
