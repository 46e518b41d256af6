#include "animation/keys/key.h"

#include <cstdint>
#include <new>

namespace {

constexpr std::uint8_t KEY_RECORD_VERSION = 2;

// Writes every field and answers the first failure, so a failed write is not masked
// by later ones.
class RecordWriter {
 public:
  explicit RecordWriter(ChunkSaverC* saver) : saver_(saver) {}
  template <typename T>
  void put(const T& value) {
    if (status_ == CHUNK_OK) {
      status_ = saver_->write_value(value);
    }
  }
  u32 status() const { return status_; }

 private:
  ChunkSaverC* saver_;
  u32 status_ = CHUNK_OK;
};

}  // namespace

KeyC* KeyC::create_new() { return new (std::nothrow) KeyC(); }

KeyC* KeyC::create() { return create_new(); }

KeyC* KeyC::create(RestorableC* origin) { return new (std::nothrow) KeyC(origin); }

void KeyC::copy(RestorableC* source) {
  const auto* key = dynamic_cast<KeyC*>(source);
  if (key != nullptr) {
    flags_ = key->flags_;
    time_ = key->time_;
  }
}

void KeyC::restore(RestorableC* source) { copy(source); }

i32 KeyC::get_time() { return time_; }
void KeyC::set_time(i32 time) { time_ = time; }
void KeyC::set_flags(u32 flags) { flags_ = flags; }
void KeyC::add_flags(u32 flags) { flags_ |= flags; }
void KeyC::remove_flags(u32 flags) { flags_ &= ~flags; }
void KeyC::toggle_flags(u32 flags) { flags_ ^= flags; }
u32 KeyC::get_flags() { return flags_; }

u32 KeyC::save_key_fields(ChunkSaverC* saver) {
  RecordWriter writer(saver);
  writer.put(time_);
  writer.put(static_cast<std::uint8_t>(flags_ & 0xFF & ~KEY_EDITOR));
  return writer.status();
}

u32 KeyC::load_key_fields(ChunkLoaderC* loader) {
  std::uint8_t flags = 0;
  u32 result = loader->read_value(time_);
  if (result == CHUNK_OK) {
    result = loader->read_value(flags);
  }
  if (result == CHUNK_OK) {
    flags_ = flags;
  }
  return result;
}

u32 KeyC::save(ChunkSaverC* saver) {
  const u32 result = saver->write_value(KEY_RECORD_VERSION);
  return result == CHUNK_OK ? save_key_fields(saver) : result;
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
    for (int i = 0; i < count && result == CHUNK_OK; ++i) {
      std::uint32_t ignored = 0;
      result = loader->read_value(ignored);
    }
    if (result != CHUNK_OK) {
      return result;
    }
  } else if (version != 2) {
    return CHUNK_OK;
  }
  return load_key_fields(loader);
}
