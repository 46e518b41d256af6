// The load loop and the write-status rule shared by the parameter, gizmo and effect
// records. A record is a sequence of sibling chunks read until the reader reports the
// end of the level; each chunk is closed whether or not it was read, so unknown ids
// and versions are skipped whole.
#pragma once

#include "animation/chunk/chunk_loader.h"

// Calls handler(id, version) for every chunk of the current level. Returns the first
// handler result other than 0 or 1, else the code that ended the loop (1 is the
// normal end).
template <typename Handler>
u32 read_chunk_sequence(ChunkLoaderC* loader, Handler&& handler) {
  u32 status = loader->open_chunk();
  while (status == CHUNK_OK) {
    const u32 result = handler(loader->get_chunk_id(), loader->get_chunk_version());
    loader->close_chunk();
    if (result != CHUNK_OK && result != CHUNK_END) {
      return result;
    }
    status = loader->open_chunk();
  }
  return status;
}

// Keeps the first failing status of a series of writes.
class WriteStatus {
 public:
  void keep(u32 status) {
    if (status_ == CHUNK_OK) {
      status_ = status;
    }
  }
  u32 get() const { return status_; }

 private:
  u32 status_ = CHUNK_OK;
};
