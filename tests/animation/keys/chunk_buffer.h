// In-memory chunk writer and reader for the key tests, plus a builder for writing
// records by hand. The reader follows the chunk rules the document reader uses:
// sticky status, close_chunk skipping to the chunk end and reporting the end of the
// data as 1, headers that do not fit their parent rejected with 5.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"

using Bytes = std::vector<std::uint8_t>;

// Writes chunks into a byte vector. A header is 12 bytes: id, version and a size that counts the
// header itself. Chunks may nest, so their starts are kept on a stack and end_chunk closes the
// innermost one.
class BufferChunkSaver : public ChunkSaverC {
 public:
  u32 open(const char*, const char*, u32) override { return CHUNK_OK; }
  // A chunk still open has no size filled in yet, so closing then is an error.
  u32 close() override { return open_chunks_.empty() ? CHUNK_OK : CHUNK_READ_ERROR; }
  u32 begin_chunk(u32 id, u32 version) override {
    // An offset is kept, not a pointer, because the vector may move its storage as it grows.
    open_chunks_.push_back(bytes_.size());
    put(id);
    put(version);
    // The size is not known yet; end_chunk fills in this field.
    put(u32{0});
    return CHUNK_OK;
  }
  u32 end_chunk() override {
    if (open_chunks_.empty()) {
      return CHUNK_NOT_OPEN;
    }
    const std::size_t start = open_chunks_.back();
    open_chunks_.pop_back();
    const u32 size = static_cast<u32>(bytes_.size() - start);
    // The size field lies 8 bytes into the header, after id and version. A chunk with a 4-byte
    // body gets 16.
    std::memcpy(&bytes_[start + 8], &size, 4);
    return CHUNK_OK;
  }
  u32 write(const void* data, u32 size) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return CHUNK_OK;
  }
  u32 write_string(const char* text) override {
    // Strings are stored as a two-byte length followed by the characters, without a terminating
    // zero.
    const auto length = static_cast<std::uint16_t>(std::strlen(text));
    put(length);
    return write(text, length);
  }
  u32 get_status() override { return CHUNK_OK; }

  const Bytes& bytes() const { return bytes_; }

 private:
  template <typename T>
  void put(const T& value) {
    write(&value, sizeof(T));
  }
  Bytes bytes_;
  std::vector<std::size_t> open_chunks_;
};

// position_ is the single read cursor and chunks_ the stack of chunks open around it. Once status_
// is set, opening, closing and reading return it without moving the cursor.
class BufferChunkLoader : public ChunkLoaderC {
 public:
  explicit BufferChunkLoader(Bytes bytes) : bytes_(std::move(bytes)) {}

  u32 open(const char*, const char*, u32) override { return CHUNK_OK; }
  u32 close() override { return CHUNK_OK; }
  u32 open_chunk() override {
    if (status_ != CHUNK_OK) {
      return status_;
    }
    // The open chunk has no more children. status_ is left alone, so the caller can still close
    // this chunk and go on behind it.
    if (!chunks_.empty() && position_ >= chunks_.back().end) {
      return CHUNK_END;
    }
    if (position_ >= bytes_.size()) {
      return CHUNK_END_OF_SOURCE;
    }
    if (bytes_.size() - position_ < 12) {
      return CHUNK_READ_ERROR;
    }
    Chunk chunk;
    u32 size = 0;
    std::memcpy(&chunk.id, &bytes_[position_], 4);
    std::memcpy(&chunk.version, &bytes_[position_ + 4], 4);
    std::memcpy(&size, &bytes_[position_ + 8], 4);
    // A nested chunk has to end within its parent, a top-level one within the data. A size below
    // 12 would not even cover the header.
    const std::size_t limit = chunks_.empty() ? bytes_.size() : chunks_.back().end;
    if (size < 12 || position_ + size > limit) {
      status_ = CHUNK_READ_ERROR;
      return status_;
    }
    position_ += 12;
    // The stored size includes the header, while get_chunk_size reports the body alone.
    chunk.size = size - 12;
    chunk.end = position_ + chunk.size;
    chunks_.push_back(chunk);
    return CHUNK_OK;
  }
  u32 get_chunk_id() override { return chunks_.empty() ? 0 : chunks_.back().id; }
  u32 get_chunk_version() override { return chunks_.empty() ? 0 : chunks_.back().version; }
  u32 get_chunk_size() override { return chunks_.empty() ? 0 : chunks_.back().size; }
  u32 get_chunk_depth() override { return static_cast<u32>(chunks_.size()); }
  u32 pop_chunk() override {
    if (status_ != CHUNK_OK) {
      return status_;
    }
    if (chunks_.empty()) {
      return CHUNK_NOT_OPEN;
    }
    // Goes to the recorded end from wherever reading stopped, so unread bytes are skipped and a
    // read that ran too far is taken back.
    position_ = chunks_.back().end;
    chunks_.pop_back();
    return CHUNK_OK;
  }
  u32 close_chunk() override {
    const u32 result = pop_chunk();
    // The call that reaches the end of the data still returns CHUNK_OK; the calls after it get
    // CHUNK_END. If a nested chunk ends with the data, that already applies to closing its parent.
    // pop_chunk used directly does not set this status.
    if (result == CHUNK_OK && position_ >= bytes_.size()) {
      status_ = CHUNK_END;
    }
    return result;
  }
  u32 read(void* buffer, u32 size) override {
    if (status_ != CHUNK_OK) {
      return status_;
    }
    if (chunks_.empty()) {
      return CHUNK_NOT_OPEN;
    }
    // The limit is the end of the data, not of the open chunk. Code that reads records has to
    // compare positions itself to notice that it ran into the next chunk.
    if (bytes_.size() - position_ < size) {
      status_ = CHUNK_READ_ERROR;
      return status_;
    }
    std::memcpy(buffer, bytes_.data() + position_, size);
    position_ += size;
    return CHUNK_OK;
  }
  u32 read_string(char* buffer, u32 buffer_size) override {
    std::uint16_t length = 0;
    u32 result = read(&length, 2);
    // The extra 1 is for the terminating zero: a 256-byte buffer takes at most 255 characters.
    if (result == CHUNK_OK && length + 1u > buffer_size) {
      status_ = CHUNK_READ_ERROR;
      return status_;
    }
    if (result == CHUNK_OK) {
      result = read(buffer, length);
    }
    if (result == CHUNK_OK) {
      buffer[length] = 0;
    }
    return result;
  }
  u32 get_status() override { return status_; }
  void add_file_handle_patch(FileHandleC** location, u32 index) override {
    // The address is kept and written through after loading, so it has to stay valid until then.
    patches_.emplace_back(location, index);
  }
  u32 get_file_handle_patch_count() override { return static_cast<u32>(patches_.size()); }
  FileHandleC** get_file_handle_patch_location(u32 i) override { return patches_[i].first; }
  u32 get_file_handle_patch_index(u32 i) override { return patches_[i].second; }
  ClassRegistryC* get_class_registry() override { return nullptr; }
  u32 get_error_count() override { return static_cast<u32>(errors_.size()); }
  const char* get_error(u32 i) override { return errors_[i].c_str(); }
  void add_error(const char* text) override { errors_.emplace_back(text); }
  u32 get_size() override { return static_cast<u32>(bytes_.size()); }
  u32 get_position() override { return static_cast<u32>(position_); }

 private:
  struct Chunk {
    u32 id = 0;
    u32 version = 0;
    u32 size = 0;
    std::size_t end = 0;
  };
  Bytes bytes_;
  std::size_t position_ = 0;
  std::vector<Chunk> chunks_;
  u32 status_ = CHUNK_OK;
  std::vector<std::pair<FileHandleC**, u32>> patches_;
  std::vector<std::string> errors_;
};

// Little-endian record builder for documents written by hand.
class ByteBuilder {
 public:
  ByteBuilder& u8(std::uint8_t value) { return raw(&value, 1); }
  ByteBuilder& i32(std::int32_t value) { return raw(&value, 4); }
  ByteBuilder& u32v(std::uint32_t value) { return raw(&value, 4); }
  ByteBuilder& f32(float value) { return raw(&value, 4); }
  ByteBuilder& bytes(const Bytes& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  // A chunk header with the size computed from body, then body.
  ByteBuilder& chunk(std::uint32_t id, std::uint32_t version, const Bytes& body) {
    // The same 12-byte header that the saver writes: an empty body gives size 12.
    u32v(id).u32v(version).u32v(static_cast<std::uint32_t>(12 + body.size()));
    return bytes(body);
  }
  Bytes build() const { return bytes_; }

 private:
  ByteBuilder& raw(const void* data, std::size_t size) {
    // Copies the value as it lies in memory, so the output is little-endian on a little-endian
    // machine.
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
    return *this;
  }
  Bytes bytes_;
};
