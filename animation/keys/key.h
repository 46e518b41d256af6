// Keys of animation tracks. KeyC is the plain timed key: the base of value and file
// keys, and on its own the on/off mark of a time segment. Time segments own their marks
// as objects; a controller keeps its keys' fields in its key table and makes a key
// object only for a key someone asks for (get_key, get_key_at_time, add_key). Such an
// object reads and writes its row of the table for as long as the key is in the
// controller, and keeps the fields itself once it is taken out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "animation/object/module_object.h"

using i32 = std::int32_t;

// Key flags. Only the low 8 bits are stored, and the editor bit never is.
inline constexpr u32 KEY_EDITOR = 0x01;
inline constexpr u32 KEY_LINEAR = 0x02;  // straight segment to a linear or hold key
inline constexpr u32 KEY_SMOOTH = 0x04;  // tangents computed by update_tangents
inline constexpr u32 KEY_HOLD = 0x08;    // value stays until the next key
inline constexpr u32 KEY_FILE = 0x10;    // the key is a FileKeyC

class KeyTableC;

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

  // Non-virtual reads for loops that must not pay a call per key.
  i32 time() const { return table_ == nullptr ? time_ : table_time(); }
  u32 flags() const { return table_ == nullptr ? flags_ : table_flags(); }

 protected:
  ~KeyC() override;

  // True while the key is a row of a controller's key table, which holds its fields.
  bool in_table() const { return table_ != nullptr; }
  KeyTableC* table() const { return table_; }
  std::size_t row() const { return row_; }
  void put_time(i32 time);
  void put_flags(u32 flags);

  // Used only while the key is on its own.
  u32 flags_ = 0;
  i32 time_ = 0;

 private:
  friend class KeyTableC;
  i32 table_time() const;
  u32 table_flags() const;

  KeyTableC* table_ = nullptr;
  std::size_t row_ = 0;
};
