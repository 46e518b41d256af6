/*
 * Reads the same chunk format from a borrowed block, with a single position in place of the file
 * window. It shares the base's chunk stack, status and header checks, but overrides the calls that
 * move through the data; read_string is inherited and reaches this source through the virtual
 * read. The order of calls is the same, starting with open_memory.
 */
#include "engine/chunk/memory_chunk_loader.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr u32 kHeaderSize = FileChunkLoaderC::kChunkHeaderSize;

}  // namespace

MemoryChunkLoaderC::MemoryChunkLoaderC(ClassRegistryC* registry) : FileChunkLoaderC(registry) {}

MemoryChunkLoaderC::~MemoryChunkLoaderC() = default;

u32 MemoryChunkLoaderC::open_memory(const void* data, u32 size, const char* magic,
                                    u32 magic_length) {
  if (data == nullptr && size > 0) {
    return CHUNK_NOT_OPEN;
  }
  data_ = static_cast<const unsigned char*>(data);
  size_ = size;
  position_ = 0;
  open_ = true;
  chunks_.clear();
  // The length is compared first, so memcmp stays within the block. A null block has size 0 and so
  // passes only with an empty magic, which skips memcmp.
  const bool matches =
      magic_length <= size_ &&
      (magic_length == 0 || (magic != nullptr && std::memcmp(data_, magic, magic_length) == 0));
  if (!matches) {
    MemoryChunkLoaderC::close();
    return CHUNK_WRONG_FORMAT;
  }
  // The end of the block is found by seeking to it, which clamps to the last byte.
  seek(size_);
  // For a block of 100 bytes this is 99, the same place where seek leaves the position after a
  // last chunk ending at 99 or 100.
  end_position_ = position_;
  position_ = magic_length;
  start_reading();
  return CHUNK_OK;
}

u32 MemoryChunkLoaderC::close() {
  data_ = nullptr;
  size_ = 0;
  position_ = 0;
  end_position_ = 0;
  open_ = false;
  chunks_.clear();
  return CHUNK_OK;
}

u32 MemoryChunkLoaderC::open_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  u32 limit = size_;
  if (!chunks_.empty()) {
    limit = chunks_.back().end_position;
    if (position_ >= limit) {
      return CHUNK_END;
    }
  }
  // Also covers a reader with no block: size 0 counts as an exhausted source.
  if (size_ == 0 || position_ >= size_ - 1) {
    return CHUNK_END_OF_SOURCE;
  }
  if (header_overruns_parent(position_)) {
    return status_;
  }
  // Reached only at the top level, since a parent with too little room was caught above. The
  // status stays unchanged, and moving to the end makes the next call report the end of the
  // source.
  if (size_ - position_ < kHeaderSize) {
    position_ = size_;
    return CHUNK_READ_ERROR;
  }
  u32 header[3];
  std::memcpy(header, data_ + position_, kHeaderSize);
  position_ += kHeaderSize;
  return push_chunk(header, position_, limit);
}

u32 MemoryChunkLoaderC::pop_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!open_ || chunks_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  // The clamp applies here too: a chunk ending at 100 in a 100-byte block leaves the position at
  // 99.
  seek(chunks_.back().end_position);
  chunks_.pop_back();
  return CHUNK_OK;
}

u32 MemoryChunkLoaderC::close_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  const u32 result = MemoryChunkLoaderC::pop_chunk();
  if (result != CHUNK_OK) {
    return result;
  }
  // Works because both sides went through the same clamp; the end is reported from the next call
  // on.
  if (position_ >= end_position_) {
    status_ = CHUNK_END;
  }
  return CHUNK_OK;
}

u32 MemoryChunkLoaderC::read(void* buffer, u32 size) {
  // An open chunk implies an open block: close() empties the stack.
  if (status_ == CHUNK_OK && !chunks_.empty() && size <= size_ - position_) {
    if (size > 0) {
      copy_field(buffer, data_ + position_, size);
      position_ += size;
    }
    return CHUNK_OK;
  }
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!open_ || chunks_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  // A short copy: take what is there, then fail.
  const u32 available = size_ - position_;
  // The caller's buffer then holds the remaining bytes at its front, and the rest of it is
  // untouched.
  if (available > 0) {
    std::memcpy(buffer, data_ + position_, available);
    position_ = size_;
  }
  status_ = CHUNK_READ_ERROR;
  return CHUNK_READ_ERROR;
}

u32 MemoryChunkLoaderC::get_size() { return size_; }

u32 MemoryChunkLoaderC::get_position() { return open_ ? position_ : 0; }

void MemoryChunkLoaderC::seek(u32 target) {
  // The zero case is separate because size_ - 1 would wrap to 4 294 967 295 and let any target
  // through.
  position_ = size_ == 0 ? 0 : std::min(target, size_ - 1);
}
