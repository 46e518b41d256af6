// The record loop every stored object loads itself with, and the write-status rule
// every save follows. A record is a sequence of sibling chunks read until the reader
// reports the end of the level; each chunk is closed whether or not it was read, so
// unknown ids and versions are skipped whole, and a chunk whose reading ran past its
// end is a read error instead of a stream out of step.
#pragma once

#include <string>

#include "animation/chunk/chunk_loader.h"

// What the loop does with a record whose reading failed while the stream stayed sound
// (the reader's status is still 0 or 1 once the record is closed): stop there and
// return the failure, or go on with the next record and return the first failure once
// the level has been read.
enum class DamagedRecord { stop, skip };

inline bool chunk_succeeded(u32 status) { return status == CHUNK_OK || status == CHUNK_END; }

struct NothingAfterRecord {
  void operator()() const {}
};

// Calls handler(id, version) for every chunk of the current level, and closed_record()
// after each chunk has been closed. Returns the first failing handler result (see
// DamagedRecord), else the code that ended the loop (1 is the normal end). owner names
// the object in the error text of a record that ran past its chunk.
template <typename Handler, typename Closed = NothingAfterRecord>
u32 read_chunk_records(ChunkLoaderC* loader, const char* owner, DamagedRecord damaged,
                       Handler&& handler, Closed&& closed_record = {}) {
  u32 first_failure = CHUNK_OK;
  u32 status = loader->open_chunk();
  while (status == CHUNK_OK) {
    const u32 start = loader->get_position();
    const u32 size = loader->get_chunk_size();
    u32 result = handler(loader->get_chunk_id(), loader->get_chunk_version());
    const u32 end = loader->get_position();
    if (chunk_succeeded(result) && end > start && end - start > size &&
        chunk_succeeded(loader->get_status())) {
      loader->add_error((std::string(owner) + ": a record runs past the end of its chunk.").c_str());
      result = CHUNK_READ_ERROR;
    }
    const u32 closed = loader->close_chunk();
    closed_record();
    if (!chunk_succeeded(closed)) {
      return chunk_succeeded(result) ? closed : result;
    }
    if (!chunk_succeeded(result)) {
      if (damaged == DamagedRecord::stop || !chunk_succeeded(loader->get_status())) {
        return result;
      }
      if (first_failure == CHUNK_OK) {
        first_failure = result;
      }
    }
    status = loader->open_chunk();
  }
  return first_failure != CHUNK_OK && chunk_succeeded(status) ? first_failure : status;
}

// The usual form: a damaged record stops the loop.
template <typename Handler>
u32 read_chunk_sequence(ChunkLoaderC* loader, Handler&& handler) {
  return read_chunk_records(loader, "Load", DamagedRecord::stop, handler);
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
