/*
 * Implements the key that names a file and the timing inside it, and the byte form of that key.
 * Getters, setters, copy and load reach the fields through fields(), which picks the table row or
 * the key's own data, so none of them needs to know where the key lives. The two record functions
 * work on plain values, so a key can be stored or read without a key object. A file is stored as
 * an index, and load registers a patch that turns it back into a handle later.
 */
#include "animation/keys/file_key.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "animation/files/file_handle.h"
#include "animation/keys/key_table.h"

namespace {

constexpr std::uint8_t FILE_KEY_RECORD_VERSION = 2;

}  // namespace

FileKeyC::FileKeyC() { flags_ = KEY_FILE; }

FileKeyC::FileKeyC(RestorableC* origin) : KeyC(origin) { flags_ = KEY_FILE; }

FileKeyC* FileKeyC::create_new() { return new (std::nothrow) FileKeyC(); }

FileKeyC* FileKeyC::create() { return create_new(); }

FileKeyC* FileKeyC::create(RestorableC* origin) { return new (std::nothrow) FileKeyC(origin); }

FileKeyDataC& FileKeyC::fields() { return in_table() ? table()->file_data(row()) : data_; }

void FileKeyC::copy(RestorableC* source) {
  auto* key = dynamic_cast<FileKeyC*>(source);
  if (key != nullptr && key != this) {
    put_flags(key->flags());
    put_time(key->time());
    fields() = key->fields();
  }
}

void FileKeyC::restore(RestorableC* source) { copy(source); }

void FileKeyC::set_file(FileHandleC* file) { fields().file = file; }
FileHandleC* FileKeyC::get_file() { return fields().file; }
void FileKeyC::set_time_scale(float scale) { fields().time_scale = scale; }
float FileKeyC::get_time_scale() { return fields().time_scale; }
void FileKeyC::set_time_offset(i32 offset) { fields().time_offset = offset; }
i32 FileKeyC::get_time_offset() { return fields().time_offset; }

u32 FileKeyC::save(ChunkSaverC* saver) {
  return write_file_key_record(saver, time(), flags(), fields());
}

u32 FileKeyC::load(ChunkLoaderC* loader) {
  i32 time = this->time();
  u32 flags = this->flags();
  // This refers to the live storage, not a copy, because the patch below keeps the address of its
  // file field.
  FileKeyDataC& data = fields();
  i32 index = -1;
  // An unknown version also returns CHUNK_OK but leaves index at -1, so the old time and flags are
  // written back and no patch is made.
  const u32 result = read_file_key_record(loader, time, flags, data, index);
  if (result == CHUNK_OK) {
    put_time(time);
    put_flags(flags);
    if (index != -1) {
      // The document reader checks the index against its file records when it patches.
      loader->add_file_handle_patch(&data.file, static_cast<u32>(index));
    }
  }
  return result;
}

u32 write_file_key_record(ChunkSaverC* saver, i32 time, u32 flags, const FileKeyDataC& data) {
  // version, time, flag byte, time offset, time scale, file index
  std::uint8_t record[18];
  record[0] = FILE_KEY_RECORD_VERSION;
  std::memcpy(record + 1, &time, 4);
  // Flags 0x113 are stored as 0x12: the mask drops the bits above the low eight, then the editor
  // bit.
  record[5] = static_cast<std::uint8_t>(flags & 0xFF & ~KEY_EDITOR);
  std::memcpy(record + 6, &data.time_offset, 4);
  std::memcpy(record + 10, &data.time_scale, 4);
  const i32 index = data.file != nullptr ? data.file->get_file_index() : -1;
  std::memcpy(record + 14, &index, 4);
  return saver->write(record, sizeof(record));
}

u32 read_file_key_record(ChunkLoaderC* loader, i32& time, u32& flags, FileKeyDataC& data,
                         i32& file_index) {
  std::uint8_t version = 0;
  u32 result = loader->read(&version, 1);
  // With another version only the version byte has been consumed; the caller gets CHUNK_OK and
  // unchanged values.
  if (result != CHUNK_OK || version != FILE_KEY_RECORD_VERSION) {
    return result;
  }
  std::uint8_t rest[17];
  result = loader->read(rest, sizeof(rest));
  if (result != CHUNK_OK) {
    return result;
  }
  std::memcpy(&time, rest, 4);
  flags = rest[4];
  std::memcpy(&data.time_offset, rest + 5, 4);
  std::memcpy(&data.time_scale, rest + 9, 4);
  std::memcpy(&file_index, rest + 13, 4);
  data.file = nullptr;
  return CHUNK_OK;
}
