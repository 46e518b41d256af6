#include "engine/chunk/file_chunk_saver.h"

#include <cstdint>

FileChunkSaverC::~FileChunkSaverC() { discard(); }

u32 FileChunkSaverC::open(const char* file_name, const char* magic, u32 magic_length) {
  if (file_.is_open() || file_name == nullptr || *file_name == '\0') {
    return CHUNK_NOT_OPEN;
  }
  if (!file_.open(file_name, error_)) {
    return CHUNK_NOT_OPEN;
  }
  status_ = document_.open(nullptr, magic, magic_length);
  if (status_ != CHUNK_OK) {
    discard();
  }
  return status_;
}

u32 FileChunkSaverC::close() {
  if (!file_.is_open()) {
    return status_ != CHUNK_OK ? status_ : CHUNK_NOT_OPEN;
  }
  status_ = document_.close();
  if (status_ == CHUNK_OK) {
    const std::vector<std::uint8_t>& bytes = document_.get_bytes();
    if (file_.write(bytes.data(), bytes.size(), error_) && file_.commit(error_)) {
      return CHUNK_OK;
    }
    status_ = CHUNK_READ_ERROR;
  }
  discard();
  return status_;
}

u32 FileChunkSaverC::begin_chunk(u32 id, u32 version) {
  return file_.is_open() ? document_.begin_chunk(id, version) : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::end_chunk() {
  return file_.is_open() ? document_.end_chunk() : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::write(const void* data, u32 size) {
  return file_.is_open() ? document_.write(data, size) : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::write_string(const char* text) {
  return file_.is_open() ? document_.write_string(text) : CHUNK_NOT_OPEN;
}

u32 FileChunkSaverC::get_status() {
  return file_.is_open() ? document_.get_status() : status_;
}

void FileChunkSaverC::discard() { file_.abandon(); }
