#include "animation/keys/file_key.h"

#include <cstdint>
#include <new>

#include "animation/files/file_handle.h"

namespace {

constexpr std::uint8_t FILE_KEY_RECORD_VERSION = 2;

}  // namespace

FileKeyC::FileKeyC() { flags_ = KEY_FILE; }

FileKeyC::FileKeyC(RestorableC* origin) : KeyC(origin) { flags_ = KEY_FILE; }

FileKeyC* FileKeyC::create_new() { return new (std::nothrow) FileKeyC(); }

FileKeyC* FileKeyC::create() { return create_new(); }

FileKeyC* FileKeyC::create(RestorableC* origin) { return new (std::nothrow) FileKeyC(origin); }

void FileKeyC::copy_fields(const FileKeyC& source) {
  flags_ = source.flags_;
  time_ = source.time_;
  file_ = source.file_;
  time_offset_ = source.time_offset_;
  time_scale_ = source.time_scale_;
}

void FileKeyC::copy(RestorableC* source) {
  const auto* key = dynamic_cast<FileKeyC*>(source);
  if (key != nullptr) {
    copy_fields(*key);
  }
}

void FileKeyC::restore(RestorableC* source) { copy(source); }

void FileKeyC::set_file(FileHandleC* file) { file_ = file; }
FileHandleC* FileKeyC::get_file() { return file_; }
void FileKeyC::set_time_scale(float scale) { time_scale_ = scale; }
float FileKeyC::get_time_scale() { return time_scale_; }
void FileKeyC::set_time_offset(i32 offset) { time_offset_ = offset; }
i32 FileKeyC::get_time_offset() { return time_offset_; }

u32 FileKeyC::save(ChunkSaverC* saver) {
  u32 result = saver->write_value(FILE_KEY_RECORD_VERSION);
  if (result == CHUNK_OK) {
    result = save_key_fields(saver);
  }
  if (result == CHUNK_OK) {
    result = saver->write_value(time_offset_);
  }
  if (result == CHUNK_OK) {
    result = saver->write_value(time_scale_);
  }
  if (result == CHUNK_OK) {
    const i32 index = file_ != nullptr ? file_->get_file_index() : -1;
    result = saver->write_value(index);
  }
  return result;
}

u32 FileKeyC::load(ChunkLoaderC* loader) {
  std::uint8_t version = 0;
  u32 result = loader->read_value(version);
  if (result != CHUNK_OK || version != FILE_KEY_RECORD_VERSION) {
    return result;
  }
  result = load_key_fields(loader);
  if (result == CHUNK_OK) {
    result = loader->read_value(time_offset_);
  }
  if (result == CHUNK_OK) {
    result = loader->read_value(time_scale_);
  }
  i32 index = -1;
  if (result == CHUNK_OK) {
    result = loader->read_value(index);
  }
  if (result != CHUNK_OK) {
    return result;
  }
  file_ = nullptr;
  if (index != -1) {
    // The document reader checks the index against its file records when it patches.
    loader->add_file_handle_patch(&file_, static_cast<u32>(index));
  }
  return CHUNK_OK;
}
