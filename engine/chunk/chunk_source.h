// The bytes a chunk reader reads: a regular file read through a buffer, or a memory
// block read in place. A source hands the reader windows of contiguous bytes; the
// reader does all chunk bookkeeping itself, so the two forms differ only here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/regular_file.h"

using u32 = std::uint32_t;

// A run of bytes of the source starting at a position; size 0 at the end of the data.
struct ChunkWindowC {
  const unsigned char* bytes = nullptr;
  u32 size = 0;
};

class ChunkByteSourceC {
 public:
  virtual ~ChunkByteSourceC() = default;
  // Total size in bytes, fixed when the source was opened.
  virtual u32 size() const = 0;
  // Bytes from position on (position < size()); the window stays valid until the next
  // call. Size 0 when nothing can be read there.
  virtual ChunkWindowC window_at(u32 position) = 0;
  // A memory block ends one byte early: a single byte after the last chunk counts as
  // the end of the data, and seeking stops at the last byte.
  virtual bool last_byte_ends_data() const = 0;
};

// A regular file read with pread through a buffer of kBufferSize bytes.
class FileChunkSourceC final : public ChunkByteSourceC {
 public:
  // Large enough that a load of small fields costs one read call per megabyte and that
  // skipping a typical chunk stays inside the buffer.
  static constexpr u32 kBufferSize = 1u << 20;

  // False with error() set when the file cannot be opened, is not a regular file or is
  // larger than limit allows (which must fit 32-bit positions).
  bool open(const char* file_name, const korv::FileLimitC& limit);
  const std::string& error() const { return file_.error(); }

  u32 size() const override { return size_; }
  ChunkWindowC window_at(u32 position) override;
  bool last_byte_ends_data() const override { return false; }

 private:
  korv::RegularFileC file_;
  u32 size_ = 0;
  std::unique_ptr<unsigned char[]> buffer_;
};

// A block already in memory, not copied: it must outlive the source.
class MemoryChunkSourceC final : public ChunkByteSourceC {
 public:
  MemoryChunkSourceC(const unsigned char* data, u32 size) : data_(data), size_(size) {}

  u32 size() const override { return size_; }
  ChunkWindowC window_at(u32 position) override {
    return position < size_ ? ChunkWindowC{data_ + position, size_ - position} : ChunkWindowC{};
  }
  bool last_byte_ends_data() const override { return true; }

 private:
  const unsigned char* data_;
  u32 size_;
};
