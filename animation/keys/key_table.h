// The keys of one controller, stored field by field: the key times side by side for the
// segment search, the flags, each key's class, and the values, in-tangents and
// out-tangents of value keys in one run of floats sized to the controller's channel
// count. Easing and the Kochanek-Bartels shape take room only once a key of the table
// has one that is not zero, file-key fields only for file keys (each in a place of its
// own, so that a file patch registered while loading stays valid).
//
// Key objects exist only for the keys someone asked for (key()); such an object reads
// and writes its row, the table keeps its row number right through sorting, adding and
// removing, and the table owns exactly the key objects bound to it. Whether the table
// is a controller's own or a snapshot's (restore data) is fixed at construction: a
// snapshot's table keeps the key objects of the table it was taken from as their
// identities, so that restoring the snapshot gives the controller back the very key
// objects it had.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/keys/key.h"
#include "animation/keys/key_data.h"

class KeyTableC {
 public:
  enum class Role { own, snapshot };
  static constexpr std::size_t NO_ROW = static_cast<std::size_t>(-1);

  KeyTableC(Role role, int channels);
  ~KeyTableC();
  KeyTableC(const KeyTableC&) = delete;
  KeyTableC& operator=(const KeyTableC&) = delete;

  std::size_t size() const { return times_.size(); }
  bool empty() const { return times_.empty(); }
  std::size_t file_key_count() const { return file_keys_; }
  // Channels kept per value key; never below the controller's channel count.
  int width() const { return width_; }
  void widen(int channels);

  const i32* times() const { return times_.data(); }
  i32 time(std::size_t row) const { return times_[row]; }
  void set_time(std::size_t row, i32 time) { times_[row] = time; }
  u32 flags(std::size_t row) const { return flags_[row]; }
  void set_flags(std::size_t row, u32 flags) { flags_[row] = flags; }
  bool is_file_key(std::size_t row) const { return kinds_[row] == FILE_KIND; }
  // Channels of the value key in row (0 for a file key).
  int channels(std::size_t row) const { return is_file_key(row) ? 0 : kinds_[row]; }

  // One of a value key's three runs of width() floats: 0 values, 1 in-tangents,
  // 2 out-tangents. Entries past the key's own channel count are 0.
  const float* part(std::size_t row, int which) const {
    return values_.data() + (row * 3 + static_cast<std::size_t>(which)) * width_;
  }
  float* part(std::size_t row, int which) {
    return values_.data() + (row * 3 + static_cast<std::size_t>(which)) * width_;
  }
  const float* values(std::size_t row) const { return part(row, 0); }
  float shape(std::size_t row, KeyShapeField field) const {
    return shapes_.empty() ? 0.0f : shapes_[row * SHAPE_FIELD_COUNT + field];
  }
  void set_shape(std::size_t row, KeyShapeField field, float value);
  ValueKeyDataC value_data(std::size_t row) const;
  void set_value_data(std::size_t row, const ValueKeyDataC& data);
  FileKeyDataC& file_data(std::size_t row) { return *files_[row]; }
  const FileKeyDataC& file_data(std::size_t row) const { return *files_[row]; }

  // Appended rows: a value key of the given channels (all values 0), or a file key.
  // Without memory for them the table is unchanged and the answer is NO_ROW.
  std::size_t append_value(i32 time, u32 flags, int channels);
  std::size_t append_file(i32 time, u32 flags, const FileKeyDataC& data);

  // Stable sort by time: keys at one time keep their order.
  void sort();
  // The key in force at time (see locate_key); the table must not be empty.
  std::size_t locate(i32 time) const;
  // The first row whose time is exactly time; NO_ROW when there is none.
  std::size_t find_time(std::int64_t time) const;

  // The key object of row, made on first request; null when row is out of range or
  // memory runs out.
  KeyC* key(std::size_t row);
  // Takes row out of the table. The answer is the row's key object (made first when
  // make_key asks for one), now holding its fields itself, or null; owned tells whether
  // the table owned it, in which case it is the caller's now.
  KeyC* take(std::size_t row, bool make_key, bool& owned);

  // Releases the key objects the table owns and empties it.
  void clear();
  // Becomes an equal table with no key objects; owned ones are released first.
  void copy_from(const KeyTableC& source);
  // Becomes an equal table that shares source's key objects: a controller's own table
  // takes them back as its own, a snapshot's table keeps them as identities (every key
  // of source gets its object first).
  void share(KeyTableC& source);
  // Room for rows value keys of width() channels without growing on the way.
  void reserve(std::size_t rows);
  // Gives back what growing while loading left over, when that is more than a little.
  void shrink_to_fit();

 private:
  friend class KeyC;
  static constexpr std::uint8_t FILE_KIND = 0xFF;

  template <typename F>
  void for_each_column(F&& f);
  void copy_columns(const KeyTableC& source);
  bool owns(const KeyC* key) const { return key != nullptr && key->table_ == this; }
  // Copies row's fields into key, which then stands on its own.
  void detach(KeyC* key, std::size_t row);
  void bind(KeyC* key, std::size_t row);
  void renumber_keys();
  void release_keys();
  // Called by a key object released while still bound.
  void forget_key(std::size_t row);
  void move_last_to(std::size_t row);

  Role role_;
  int width_ = 0;
  std::size_t file_keys_ = 0;
  std::vector<i32> times_;
  std::vector<u32> flags_;
  std::vector<std::uint8_t> kinds_;  // channel count of a value key, or FILE_KIND
  std::vector<float> values_;        // 3 * width_ per key
  std::vector<float> shapes_;        // SHAPE_FIELD_COUNT per key, or empty while all are 0
  std::vector<std::unique_ptr<FileKeyDataC>> files_;  // per key (null for value keys), or empty
  std::vector<KeyC*> keys_;          // per key (null where none was made), or empty
};
