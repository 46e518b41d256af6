// Keys of animation tracks. KeyC is the plain timed key: the base of value and file
// keys, and on its own the on/off mark of a time segment. Controllers and time
// segments own their keys; parameters and editors reach them through get_key.
#pragma once

#include <cstdint>

#include "animation/object/module_object.h"

using i32 = std::int32_t;

// Key flags. Only the low 8 bits are stored, and the editor bit never is.
inline constexpr u32 KEY_EDITOR = 0x01;
inline constexpr u32 KEY_LINEAR = 0x02;  // straight segment to a linear or hold key
inline constexpr u32 KEY_SMOOTH = 0x04;  // tangents computed by update_tangents
inline constexpr u32 KEY_HOLD = 0x08;    // value stays until the next key
inline constexpr u32 KEY_FILE = 0x10;    // the key is a FileKeyC

class KeyC : public RestorableC {
 public:
  KeyC() = default;
  explicit KeyC(RestorableC* origin) : RestorableC(origin) {}

  static KeyC* create_new();

  KeyC* create() override;
  KeyC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual i32 get_time();                // 16
  virtual void set_time(i32 time);       // 17
  virtual void set_flags(u32 flags);     // 18 replaces all flags
  virtual void add_flags(u32 flags);     // 19
  virtual void remove_flags(u32 flags);  // 20
  virtual void toggle_flags(u32 flags);  // 21
  virtual u32 get_flags();               // 22

  // Non-virtual reads for the evaluation loops, which must not pay a call per key.
  i32 time() const { return time_; }
  u32 flags() const { return flags_; }

 protected:
  ~KeyC() override = default;

  // The record shared by every key class: time and the stored flag byte.
  u32 save_key_fields(ChunkSaverC* saver);
  u32 load_key_fields(ChunkLoaderC* loader);

  u32 flags_ = 0;
  i32 time_ = 0;
};
