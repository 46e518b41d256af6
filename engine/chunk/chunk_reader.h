// The chunk reader the host gives every stored object to load itself from: one reader
// over a byte source (a file on disk or a memory block, engine/chunk/chunk_source.h).
// It keeps the open-chunk stack, the sticky status, the file-handle patch list, the
// load error list and the class registry. Every chunk header is checked against its
// enclosing chunk and the source before it is pushed, so damaged data ends in status 5.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "engine/chunk/chunk_source.h"
#include "platform/regular_file.h"

class ChunkReaderC : public ChunkLoaderC {
 public:
  static constexpr u32 kChunkHeaderSize = 12;  // id, version, size
  // Chunk files (documents) larger than this are refused at open, before anything is
  // read: real documents are tens of megabytes, and positions are 32-bit.
  static constexpr korv::FileLimitC kFileLimit{std::uint64_t{1} << 30, "a document"};

  explicit ChunkReaderC(ClassRegistryC* registry);
  ChunkReaderC(const ChunkReaderC&) = delete;
  ChunkReaderC& operator=(const ChunkReaderC&) = delete;

  ~ChunkReaderC() override;
  // Reads a file. 3 when a source is already open, the file cannot be opened, is not a
  // regular file (a FIFO, a device, a folder: refused without waiting) or is larger
  // than kFileLimit, with open_error() saying why; 6 when the magic does not match.
  // Success starts a fresh read (empty stack, status 0), so a reader that finished one
  // source can read another instead of reporting the old end at once.
  u32 open(const char* file_name, const char* magic, u32 magic_length) override;
  // Why the last open returned 3 ("not a regular file: a FIFO"); empty otherwise.
  const std::string& open_error() const { return open_error_; }
  u32 close() override;
  u32 open_chunk() override;
  u32 get_chunk_id() override;
  u32 get_chunk_version() override;
  u32 get_chunk_size() override;
  u32 get_chunk_depth() override;
  u32 pop_chunk() override;
  u32 close_chunk() override;
  u32 read(void* buffer, u32 size) override;
  u32 read_string(char* buffer, u32 buffer_size) override;
  u32 get_status() override;
  void add_file_handle_patch(FileHandleC** location, u32 index) override;
  u32 get_file_handle_patch_count() override;
  FileHandleC** get_file_handle_patch_location(u32 i) override;
  u32 get_file_handle_patch_index(u32 i) override;
  ClassRegistryC* get_class_registry() override;
  u32 get_error_count() override;
  const char* get_error(u32 i) override;
  void add_error(const char* text) override;
  u32 get_size() override;
  u32 get_position() override;

  using ChunkLoaderC::read_string;

 protected:
  // A reader made for memory blocks answers open_chunk with 2 (end of the source)
  // while nothing is open, as an empty block would; a file reader answers 3.
  ChunkReaderC(ClassRegistryC* registry, bool closed_reads_as_empty);

  // Reads the block in place (not copied; it must outlive the reader). 3 for a null
  // block with a non-zero size (nothing changes); 6 when the magic does not match (the
  // block is forgotten again); 0 otherwise, with a fresh read as after open.
  u32 read_memory(const void* data, u32 size, const char* magic, u32 magic_length);

 private:
  struct ChunkRecordC {
    u32 id;
    u32 version;
    u32 data_size;     // stored size - 12
    u32 end_position;  // just after the header + data_size
  };

  // Takes source and checks its magic: 0, or 6 (closed again) on a mismatch.
  u32 start_source(std::unique_ptr<ChunkByteSourceC> source, const char* magic,
                   u32 magic_length);
  // Validates a header that was read ending at header_end and pushes its record.
  // A stored size below 12, or an end past limit (the enclosing chunk's end or the
  // source size), sets the sticky status 5: nothing behind such a header can be
  // trusted, and popping it would seek backwards or outside the data.
  u32 push_chunk(const u32 header[3], u32 header_end, u32 limit) {
    const u32 stored_size = header[2];
    // 64-bit sum: header_end + a size near 4 GB must not wrap around.
    if (stored_size < kChunkHeaderSize ||
        std::uint64_t{header_end} + (stored_size - kChunkHeaderSize) > limit) {
      status_ = CHUNK_READ_ERROR;
      return CHUNK_READ_ERROR;
    }
    const u32 data_size = stored_size - kChunkHeaderSize;
    chunks_.push_back(ChunkRecordC{header[0], header[1], data_size, header_end + data_size});
    return CHUNK_OK;
  }
  // True when the innermost chunk has no room left for another header (sets 5).
  bool header_overruns_parent(u32 position) {
    if (chunks_.empty() || chunks_.back().end_position - position >= kChunkHeaderSize) {
      return false;
    }
    status_ = CHUNK_READ_ERROR;
    return true;
  }
  // Fields are mostly 4 bytes (2 for string lengths): fixed-size copies compile to a
  // single move instead of a call to memcpy.
  static void copy_field(void* out, const unsigned char* in, u32 size) {
    switch (size) {
      case 4:
        std::memcpy(out, in, 4);
        break;
      case 2:
        std::memcpy(out, in, 2);
        break;
      case 8:
        std::memcpy(out, in, 8);
        break;
      default:
        std::memcpy(out, in, size);
        break;
    }
  }
  // Reads up to size bytes at the current position through the window; returns the
  // number of bytes read, and after a short read the source counts as exhausted.
  u32 read_bytes(void* out, u32 size);
  // Moves to target (clamped to last_position_), inside the window when it can.
  void seek(u32 target) {
    exhausted_at_ = exhausted_from_;
    target = target < last_position_ ? target : last_position_;
    if (target >= window_start_ && target - window_start_ <= window_fill_) {
      cursor_ = target - window_start_;
      return;
    }
    window_start_ = target;
    window_fill_ = 0;
    cursor_ = 0;
  }
  // Positions the source at the end of the innermost open chunk and forgets it.
  void pop_innermost() {
    seek(chunks_.back().end_position);
    chunks_.pop_back();
  }
  bool refill();
  u32 position() const { return window_start_ + cursor_; }

  std::unique_ptr<ChunkByteSourceC> source_;  // null while nothing is open
  bool closed_reads_as_empty_ = false;
  std::string open_error_;
  u32 source_size_ = 0;
  // Seeks stop here; close_chunk reaching it means the end of the data (the source
  // size, or the last byte of a memory block).
  u32 last_position_ = 0;
  // open_chunk finds the source exhausted from here on without a failed read (never
  // for a file; the last byte of a memory block).
  u32 exhausted_from_ = 0;
  // The same, or 0 after a short read until the next seek.
  u32 exhausted_at_ = 0;
  const unsigned char* window_ = nullptr;  // bytes of the source from window_start_
  u32 window_start_ = 0;
  u32 window_fill_ = 0;  // valid bytes in window_
  u32 cursor_ = 0;       // read index in window_

  std::vector<ChunkRecordC> chunks_;
  u32 status_ = CHUNK_OK;
  ClassRegistryC* registry_;
  std::vector<std::pair<FileHandleC**, u32>> patches_;
  std::vector<std::string> errors_;
};
