#include "engine/chunk/chunk_reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little,
              "chunk headers and fields are stored little-endian and copied as they are");

namespace {

constexpr u32 kHeaderSize = ChunkReaderC::kChunkHeaderSize;

}  // namespace

ChunkReaderC::ChunkReaderC(ClassRegistryC* registry) : registry_(registry) {}

ChunkReaderC::ChunkReaderC(ClassRegistryC* registry, bool closed_reads_as_empty)
    : closed_reads_as_empty_(closed_reads_as_empty), registry_(registry) {}

ChunkReaderC::~ChunkReaderC() = default;

static_assert(ChunkReaderC::kFileLimit.max_bytes <= std::numeric_limits<u32>::max(),
              "positions in a chunk file are 32-bit");

u32 ChunkReaderC::open(const char* file_name, const char* magic, u32 magic_length) {
  open_error_.clear();
  if (source_) {
    open_error_ = "another file is open";
    return CHUNK_NOT_OPEN;
  }
  if (file_name == nullptr) {
    open_error_ = "no file name";
    return CHUNK_NOT_OPEN;
  }
  auto file = std::make_unique<FileChunkSourceC>();
  if (!file->open(file_name, kFileLimit)) {
    open_error_ = file->error();
    return CHUNK_NOT_OPEN;
  }
  return start_source(std::move(file), magic, magic_length);
}

u32 ChunkReaderC::read_memory(const void* data, u32 size, const char* magic,
                              u32 magic_length) {
  if (data == nullptr && size > 0) {
    return CHUNK_NOT_OPEN;
  }
  return start_source(
      std::make_unique<MemoryChunkSourceC>(static_cast<const unsigned char*>(data), size),
      magic, magic_length);
}

u32 ChunkReaderC::start_source(std::unique_ptr<ChunkByteSourceC> source, const char* magic,
                               u32 magic_length) {
  ChunkReaderC::close();
  source_ = std::move(source);
  source_size_ = source_->size();
  const bool memory = source_->last_byte_ends_data();
  // A memory block's end is found by seeking to it, which clamps to the last byte; a
  // file is exhausted only when a read comes up short.
  last_position_ = memory && source_size_ > 0 ? source_size_ - 1 : source_size_;
  exhausted_from_ = memory ? last_position_ : std::numeric_limits<u32>::max();
  exhausted_at_ = exhausted_from_;
  if (memory) {
    // The whole block is one window: reads never call back into the source.
    const ChunkWindowC whole = source_->window_at(0);
    window_ = whole.bytes;
    window_fill_ = whole.size;
  }

  bool matches = magic_length <= source_size_ && (magic_length == 0 || magic != nullptr);
  if (matches && magic_length > 0) {
    std::vector<unsigned char> head(magic_length);
    matches = read_bytes(head.data(), magic_length) == magic_length &&
              std::memcmp(head.data(), magic, magic_length) == 0;
  }
  if (!matches) {
    ChunkReaderC::close();
    return CHUNK_WRONG_FORMAT;
  }
  chunks_.clear();
  status_ = CHUNK_OK;
  return CHUNK_OK;
}

u32 ChunkReaderC::close() {
  source_.reset();
  source_size_ = 0;
  last_position_ = 0;
  exhausted_from_ = 0;
  exhausted_at_ = 0;
  window_ = nullptr;
  window_start_ = 0;
  window_fill_ = 0;
  cursor_ = 0;
  // Records of a closed source would describe positions in whatever is opened next.
  chunks_.clear();
  return CHUNK_OK;
}

u32 ChunkReaderC::open_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!source_) {
    return closed_reads_as_empty_ ? CHUNK_END_OF_SOURCE : CHUNK_NOT_OPEN;
  }
  const u32 at = position();
  u32 limit = source_size_;
  if (!chunks_.empty()) {
    limit = chunks_.back().end_position;
    if (at >= limit) {
      return CHUNK_END;
    }
  }
  if (at >= exhausted_at_) {
    return CHUNK_END_OF_SOURCE;
  }
  if (header_overruns_parent(at)) {
    return status_;
  }
  u32 header[3];
  if (window_fill_ - cursor_ >= kHeaderSize) {
    // The usual case, a header inside the window: one fixed-size copy.
    std::memcpy(header, window_ + cursor_, kHeaderSize);
    cursor_ += kHeaderSize;
  } else if (read_bytes(header, kHeaderSize) != kHeaderSize) {
    return CHUNK_READ_ERROR;
  }
  return push_chunk(header, at + kHeaderSize, limit);
}

u32 ChunkReaderC::get_chunk_id() { return chunks_.empty() ? 0 : chunks_.back().id; }

u32 ChunkReaderC::get_chunk_version() { return chunks_.empty() ? 0 : chunks_.back().version; }

u32 ChunkReaderC::get_chunk_size() { return chunks_.empty() ? 0 : chunks_.back().data_size; }

u32 ChunkReaderC::get_chunk_depth() { return static_cast<u32>(chunks_.size()); }

u32 ChunkReaderC::pop_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!source_ || chunks_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  pop_innermost();
  return CHUNK_OK;
}

u32 ChunkReaderC::close_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!source_ || chunks_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  pop_innermost();
  if (position() >= last_position_) {
    status_ = CHUNK_END;
  }
  return CHUNK_OK;
}

u32 ChunkReaderC::read(void* buffer, u32 size) {
  // An open chunk implies an open source: close() empties the stack.
  if (status_ == CHUNK_OK && !chunks_.empty() && size <= window_fill_ - cursor_ && size > 0) {
    copy_field(buffer, window_ + cursor_, size);
    cursor_ += size;
    return CHUNK_OK;
  }
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!source_ || chunks_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  if (size == 0 || read_bytes(buffer, size) == size) {
    return CHUNK_OK;
  }
  status_ = CHUNK_READ_ERROR;
  return CHUNK_READ_ERROR;
}

// Both halves go through the virtual read, which does the status, open and bounds
// checks.
u32 ChunkReaderC::read_string(char* buffer, u32 buffer_size) {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  std::uint16_t length = 0;
  u32 result = read(&length, sizeof(length));
  if (result != CHUNK_OK) {
    return result;
  }
  if (buffer == nullptr || u32{length} >= buffer_size) {
    if (buffer != nullptr && buffer_size > 0) {
      buffer[0] = '\0';
    }
    status_ = CHUNK_READ_ERROR;
    return CHUNK_READ_ERROR;
  }
  result = read(buffer, length);
  if (result != CHUNK_OK) {
    buffer[0] = '\0';
    return result;
  }
  buffer[length] = '\0';
  return CHUNK_OK;
}

u32 ChunkReaderC::get_status() { return status_; }

void ChunkReaderC::add_file_handle_patch(FileHandleC** location, u32 index) {
  patches_.emplace_back(location, index);
}

u32 ChunkReaderC::get_file_handle_patch_count() { return static_cast<u32>(patches_.size()); }

FileHandleC** ChunkReaderC::get_file_handle_patch_location(u32 i) {
  return i < patches_.size() ? patches_[i].first : nullptr;
}

u32 ChunkReaderC::get_file_handle_patch_index(u32 i) {
  return i < patches_.size() ? patches_[i].second : 0;
}

ClassRegistryC* ChunkReaderC::get_class_registry() { return registry_; }

u32 ChunkReaderC::get_error_count() { return static_cast<u32>(errors_.size()); }

const char* ChunkReaderC::get_error(u32 i) {
  return i < errors_.size() ? errors_[i].c_str() : nullptr;
}

void ChunkReaderC::add_error(const char* text) { errors_.emplace_back(text ? text : ""); }

u32 ChunkReaderC::get_size() { return source_size_; }

u32 ChunkReaderC::get_position() { return source_ ? position() : 0; }

u32 ChunkReaderC::read_bytes(void* out, u32 size) {
  if (size <= window_fill_ - cursor_) {
    std::memcpy(out, window_ + cursor_, size);
    cursor_ += size;
    return size;
  }
  auto* dest = static_cast<unsigned char*>(out);
  u32 done = 0;
  while (done < size) {
    if (cursor_ == window_fill_ && !refill()) {
      break;
    }
    const u32 count = std::min(size - done, window_fill_ - cursor_);
    std::memcpy(dest + done, window_ + cursor_, count);
    cursor_ += count;
    done += count;
  }
  if (done < size) {
    // Nothing more until a seek: the next open_chunk finds the source exhausted.
    exhausted_at_ = 0;
  }
  return done;
}

bool ChunkReaderC::refill() {
  const u32 start = position();
  if (start >= source_size_) {
    return false;
  }
  const ChunkWindowC window = source_->window_at(start);
  window_ = window.bytes;
  window_start_ = start;
  window_fill_ = window.size;
  cursor_ = 0;
  return window.size > 0;
}
