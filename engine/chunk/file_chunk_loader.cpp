#include "engine/chunk/file_chunk_loader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little,
              "chunk headers and fields are stored little-endian and copied as they are");

namespace {

// Large enough that a load of small fields costs one read call per megabyte and that
// skipping a typical chunk stays inside the buffer.
constexpr u32 kBufferSize = 1u << 20;
constexpr u32 kHeaderSize = FileChunkLoaderC::kChunkHeaderSize;

}  // namespace

FileChunkLoaderC::FileChunkLoaderC(ClassRegistryC* registry) : registry_(registry) {}

FileChunkLoaderC::~FileChunkLoaderC() = default;

static_assert(FileChunkLoaderC::kFileLimit.max_bytes <= std::numeric_limits<u32>::max(),
              "positions in a chunk file are 32-bit");

u32 FileChunkLoaderC::open(const char* file_name, const char* magic, u32 magic_length) {
  open_error_.clear();
  if (file_.is_open()) {
    open_error_ = "another file is open";
    return CHUNK_NOT_OPEN;
  }
  if (file_name == nullptr) {
    open_error_ = "no file name";
    return CHUNK_NOT_OPEN;
  }
  if (!file_.open(file_name, kFileLimit)) {
    open_error_ = file_.error();
    return CHUNK_NOT_OPEN;
  }
  source_size_ = static_cast<u32>(file_.size());
  if (!buffer_) {
    buffer_ = std::make_unique<unsigned char[]>(kBufferSize);
  }
  buffer_start_ = 0;
  buffer_fill_ = 0;
  cursor_ = 0;
  end_of_file_ = false;

  bool matches = magic_length <= source_size_ && (magic_length == 0 || magic != nullptr);
  if (matches && magic_length > 0) {
    std::vector<unsigned char> head(magic_length);
    matches = read_bytes(head.data(), magic_length) == magic_length &&
              std::memcmp(head.data(), magic, magic_length) == 0;
  }
  if (!matches) {
    FileChunkLoaderC::close();
    return CHUNK_WRONG_FORMAT;
  }
  start_reading();
  return CHUNK_OK;
}

u32 FileChunkLoaderC::close() {
  file_.close();
  buffer_.reset();
  source_size_ = 0;
  buffer_start_ = 0;
  buffer_fill_ = 0;
  cursor_ = 0;
  end_of_file_ = false;
  // Records of a closed source would describe positions in whatever is opened next.
  chunks_.clear();
  return CHUNK_OK;
}

u32 FileChunkLoaderC::open_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!file_.is_open()) {
    return CHUNK_NOT_OPEN;
  }
  const u32 at = position();
  u32 limit = source_size_;
  if (!chunks_.empty()) {
    limit = chunks_.back().end_position;
    if (at >= limit) {
      return CHUNK_END;
    }
  }
  if (end_of_file_) {
    return CHUNK_END_OF_SOURCE;
  }
  if (header_overruns_parent(at)) {
    return status_;
  }
  u32 header[3];
  if (read_bytes(header, kHeaderSize) != kHeaderSize) {
    return CHUNK_READ_ERROR;
  }
  return push_chunk(header, at + kHeaderSize, limit);
}

u32 FileChunkLoaderC::get_chunk_id() { return chunks_.empty() ? 0 : chunks_.back().id; }

u32 FileChunkLoaderC::get_chunk_version() {
  return chunks_.empty() ? 0 : chunks_.back().version;
}

u32 FileChunkLoaderC::get_chunk_size() {
  return chunks_.empty() ? 0 : chunks_.back().data_size;
}

u32 FileChunkLoaderC::get_chunk_depth() { return static_cast<u32>(chunks_.size()); }

u32 FileChunkLoaderC::pop_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!file_.is_open() || chunks_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  seek(chunks_.back().end_position);
  chunks_.pop_back();
  return CHUNK_OK;
}

u32 FileChunkLoaderC::close_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  const u32 result = FileChunkLoaderC::pop_chunk();
  if (result != CHUNK_OK) {
    return result;
  }
  // This call still returns CHUNK_OK; the end of the data shows up in the status and in the calls
  // after it.
  if (position() >= source_size_) {
    status_ = CHUNK_END;
  }
  return CHUNK_OK;
}

u32 FileChunkLoaderC::read(void* buffer, u32 size) {
  // An open chunk implies an open file: close() empties the stack.
  if (status_ == CHUNK_OK && !chunks_.empty() && size <= buffer_fill_ - cursor_ && size > 0) {
    copy_field(buffer, buffer_.get() + cursor_, size);
    cursor_ += size;
    return CHUNK_OK;
  }
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!file_.is_open() || chunks_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  if (size == 0 || read_bytes(buffer, size) == size) {
    return CHUNK_OK;
  }
  status_ = CHUNK_READ_ERROR;
  return CHUNK_READ_ERROR;
}

// Shared by the memory reader: both halves go through the virtual read, which does
// the status, open and bounds checks of each source.
u32 FileChunkLoaderC::read_string(char* buffer, u32 buffer_size) {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  std::uint16_t length = 0;
  u32 result = read(&length, sizeof(length));
  if (result != CHUNK_OK) {
    return result;
  }
  // Equality is refused too, since the terminator needs a byte: a length of 8 needs a buffer of 9.
  // The characters are still unread at this point, so the error is made sticky rather than letting
  // them be taken for the next fields.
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

u32 FileChunkLoaderC::get_status() { return status_; }

void FileChunkLoaderC::add_file_handle_patch(FileHandleC** location, u32 index) {
  // Only notes the pair; nothing is written through location here, so it has to stay valid until
  // the list is used.
  patches_.emplace_back(location, index);
}

u32 FileChunkLoaderC::get_file_handle_patch_count() { return static_cast<u32>(patches_.size()); }

FileHandleC** FileChunkLoaderC::get_file_handle_patch_location(u32 i) {
  return i < patches_.size() ? patches_[i].first : nullptr;
}

u32 FileChunkLoaderC::get_file_handle_patch_index(u32 i) {
  return i < patches_.size() ? patches_[i].second : 0;
}

ClassRegistryC* FileChunkLoaderC::get_class_registry() { return registry_; }

u32 FileChunkLoaderC::get_error_count() { return static_cast<u32>(errors_.size()); }

const char* FileChunkLoaderC::get_error(u32 i) {
  // The pointer may dangle after the next add_error, which can move the strings.
  return i < errors_.size() ? errors_[i].c_str() : nullptr;
}

void FileChunkLoaderC::add_error(const char* text) { errors_.emplace_back(text ? text : ""); }

u32 FileChunkLoaderC::get_size() { return source_size_; }

u32 FileChunkLoaderC::get_position() { return file_.is_open() ? position() : 0; }

void FileChunkLoaderC::start_reading() {
  chunks_.clear();
  status_ = CHUNK_OK;
}

u32 FileChunkLoaderC::read_bytes(void* out, u32 size) {
  if (size <= buffer_fill_ - cursor_) {
    std::memcpy(out, buffer_.get() + cursor_, size);
    cursor_ += size;
    return size;
  }
  auto* dest = static_cast<unsigned char*>(out);
  u32 done = 0;
  while (done < size) {
    // A field may straddle windows: with 4 of 10 bytes left, the first pass copies 4, refills, and
    // the second copies 6.
    if (cursor_ == buffer_fill_ && !refill()) {
      break;
    }
    const u32 count = std::min(size - done, buffer_fill_ - cursor_);
    std::memcpy(dest + done, buffer_.get() + cursor_, count);
    cursor_ += count;
    done += count;
  }
  if (done < size) {
    end_of_file_ = true;
  }
  return done;
}

void FileChunkLoaderC::seek(u32 target) {
  end_of_file_ = false;
  // No file access happens here. For a window at 1000 holding 500 bytes, target 1500 just moves
  // the cursor to its end, while 1501 empties the window and leaves the fseek to refill.
  if (target >= buffer_start_ && target - buffer_start_ <= buffer_fill_) {
    cursor_ = target - buffer_start_;
    return;
  }
  buffer_start_ = target;
  buffer_fill_ = 0;
  cursor_ = 0;
}

bool FileChunkLoaderC::refill() {
  const u32 start = position();
  if (start >= source_size_) {
    return false;
  }
  // Never past the size taken at open, so positions stay within 32 bits even if the
  // file grows meanwhile.
  const u32 wanted = std::min(kBufferSize, source_size_ - start);
  const std::int64_t got = file_.read_at(start, buffer_.get(), wanted);
  buffer_start_ = start;
  buffer_fill_ = got > 0 ? static_cast<u32>(got) : 0;
  cursor_ = 0;
  return got > 0;
}
