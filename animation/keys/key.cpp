/*
 * Implements the plain timed key, whose time and flags live either in the object or in a row of a
 * key table. All changes pass through put_time and put_flags, which choose the place by whether
 * table_ is set. The flag operations, copy and load build on these two, so they work the same in
 * both states.
 */
#include "animation/keys/key.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "animation/keys/key_table.h"

namespace {

constexpr std::uint8_t KEY_RECORD_VERSION = 2;

}  // namespace

KeyC::~KeyC() {
  if (table_ != nullptr) {
    // Released while still a row of a table: the table must not hand it out again.
    table_->forget_key(row_);
  }
}

KeyC* KeyC::create_new() { return new (std::nothrow) KeyC(); }

KeyC* KeyC::create() { return create_new(); }

KeyC* KeyC::create(RestorableC* origin) { return new (std::nothrow) KeyC(origin); }

void KeyC::copy(RestorableC* source) {
  const auto* key = dynamic_cast<KeyC*>(source);
  if (key != nullptr && key != this) {
    put_flags(key->flags());
    put_time(key->time());
  }
}

void KeyC::restore(RestorableC* source) { copy(source); }

i32 KeyC::table_time() const { return table_->time(row_); }
u32 KeyC::table_flags() const { return table_->flags(row_); }

// In a table this changes the time in place and does not move the row, so the order holds again
// only after the table is sorted.
void KeyC::put_time(i32 time) {
  if (table_ != nullptr) {
    table_->set_time(row_, time);
  } else {
    time_ = time;
  }
}

void KeyC::put_flags(u32 flags) {
  if (table_ != nullptr) {
    table_->set_flags(row_, flags);
  } else {
    flags_ = flags;
  }
}

i32 KeyC::get_time() { return time(); }
void KeyC::set_time(i32 time) { put_time(time); }
void KeyC::set_flags(u32 flags) { put_flags(flags); }
void KeyC::add_flags(u32 flags) { put_flags(this->flags() | flags); }
void KeyC::remove_flags(u32 flags) { put_flags(this->flags() & ~flags); }
void KeyC::toggle_flags(u32 flags) { put_flags(this->flags() ^ flags); }
u32 KeyC::get_flags() { return flags(); }

u32 KeyC::save(ChunkSaverC* saver) {
  std::uint8_t record[6] = {KEY_RECORD_VERSION};
  const i32 time = this->time();
  std::memcpy(record + 1, &time, sizeof(time));
  // The editor bit is masked out here, so a key that has it set is loaded again without it.
  record[5] = static_cast<std::uint8_t>(flags() & 0xFF & ~KEY_EDITOR);
  return saver->write(record, sizeof(record));
}

u32 KeyC::load(ChunkLoaderC* loader) {
  std::uint8_t version = 0;
  u32 result = loader->read_value(version);
  if (result != CHUNK_OK) {
    return result;
  }
  if (version == 1) {
    // Version 1 carried a table of 4-byte entries before the time; nothing uses it.
    std::uint8_t count = 0;
    result = loader->read_value(count);
    // The entries must be read even though they are dropped, since the time follows them: a count
    // of 3 skips 12 bytes.
    for (int i = 0; i < count && result == CHUNK_OK; ++i) {
      std::uint32_t ignored = 0;
      result = loader->read_value(ignored);
    }
    if (result != CHUNK_OK) {
      return result;
    }
  } else if (version != 2) {
    // An unknown version is no error: the key keeps its time and flags, and the rest of the record
    // stays unread.
    return CHUNK_OK;
  }
  i32 time = 0;
  std::uint8_t flags = 0;
  result = loader->read_value(time);
  if (result == CHUNK_OK) {
    put_time(time);
    result = loader->read_value(flags);
  }
  if (result == CHUNK_OK) {
    put_flags(flags);
  }
  return result;
}
