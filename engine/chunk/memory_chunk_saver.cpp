/*
 * Builds a chunk document in one growing byte vector. begin_chunk appends a header whose size is
 * still 0 and pushes its offset, the write methods append data behind it, and end_chunk pops the
 * innermost offset and fills in the size, so chunks nest as a stack. A failure stored in status_
 * makes later writes return it without appending until open starts over. The calls run open,
 * balanced begin and end pairs with writes between them, then close.
 */
#include "engine/chunk/memory_chunk_saver.h"

#include <bit>
#include <cstring>
#include <limits>

static_assert(std::endian::native == std::endian::little,
              "chunk headers and fields are stored little-endian and copied as they are");

namespace {

// Id, version and size, four bytes each, so the size field sits at offset 8.
constexpr u32 kHeaderSize = 12;
constexpr u32 kMaxStringLength = 65535;

}  // namespace

MemoryChunkSaverC::~MemoryChunkSaverC() = default;

u32 MemoryChunkSaverC::open(const char* /*file_name*/, const char* magic, u32 magic_length) {
  bytes_.clear();
  chunk_starts_.clear();
  status_ = CHUNK_OK;
  open_ = true;
  if (magic_length > 0 && magic == nullptr) {
    status_ = CHUNK_READ_ERROR;
    return status_;
  }
  if (reserve_room(magic_length)) {
    bytes_.insert(bytes_.end(), magic, magic + magic_length);
  }
  return status_;
}

u32 MemoryChunkSaverC::close() {
  if (!open_) {
    return status_ != CHUNK_OK ? status_ : CHUNK_NOT_OPEN;
  }
  open_ = false;
  // A chunk still open here has 0 in its size field, so the output is reported as failed.
  if (status_ == CHUNK_OK && !chunk_starts_.empty()) {
    status_ = CHUNK_READ_ERROR;
  }
  return status_;
}

u32 MemoryChunkSaverC::begin_chunk(u32 id, u32 version) {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!open_) {
    return CHUNK_NOT_OPEN;
  }
  if (!reserve_room(kHeaderSize)) {
    return status_;
  }
  chunk_starts_.push_back(bytes_.size());
  append_u32(id);
  append_u32(version);
  append_u32(0);  // patched by end_chunk
  return CHUNK_OK;
}

u32 MemoryChunkSaverC::end_chunk() {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!open_ || chunk_starts_.empty()) {
    return CHUNK_NOT_OPEN;
  }
  const std::size_t start = chunk_starts_.back();
  chunk_starts_.pop_back();
  // Fits: the whole output is kept below 4 GB by reserve_room.
  const u32 size = static_cast<u32>(bytes_.size() - start);
  // The size counts the header too: a chunk with 5 data bytes stores 17. The copy goes through
  // memcpy because the field can lie at an unaligned address.
  std::memcpy(bytes_.data() + start + 8, &size, sizeof(size));
  return CHUNK_OK;
}

u32 MemoryChunkSaverC::write(const void* data, u32 size) {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!open_) {
    return CHUNK_NOT_OPEN;
  }
  if (size == 0) {
    return CHUNK_OK;
  }
  if (data == nullptr) {
    status_ = CHUNK_READ_ERROR;
    return status_;
  }
  if (!reserve_room(size)) {
    return status_;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  bytes_.insert(bytes_.end(), bytes, bytes + size);
  return CHUNK_OK;
}

u32 MemoryChunkSaverC::write_string(const char* text) {
  if (status_ != CHUNK_OK) {
    return status_;
  }
  if (!open_) {
    return CHUNK_NOT_OPEN;
  }
  // A null text is stored like an empty one: a zero length and no characters.
  const std::size_t length = text != nullptr ? std::strlen(text) : 0;
  // Sticky, so that the object's save and the final close both report the loss
  // instead of a document whose reader would fall out of step.
  if (length > kMaxStringLength) {
    status_ = CHUNK_READ_ERROR;
    return status_;
  }
  if (!reserve_room(static_cast<u32>(2 + length))) {
    return status_;
  }
  const std::uint16_t stored = static_cast<std::uint16_t>(length);
  const auto* stored_bytes = reinterpret_cast<const std::uint8_t*>(&stored);
  bytes_.insert(bytes_.end(), stored_bytes, stored_bytes + sizeof(stored));
  bytes_.insert(bytes_.end(), text, text + length);
  return CHUNK_OK;
}

u32 MemoryChunkSaverC::get_status() { return status_; }

bool MemoryChunkSaverC::reserve_room(u32 size) {
  // A refused size sets the sticky status before anything is appended, so bytes_ keeps its earlier
  // content.
  if (bytes_.size() + size > std::numeric_limits<u32>::max()) {
    status_ = CHUNK_READ_ERROR;
    return false;
  }
  return true;
}

void MemoryChunkSaverC::append_u32(u32 value) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
  bytes_.insert(bytes_.end(), bytes, bytes + sizeof(value));
}
