/*
 * Stores the keys of a track as parallel columns with one row index across them, and creates key
 * objects on demand that read and write their row. Times, flags and kinds have an entry for each
 * row, while shapes, file fields and key objects may stay empty until something needs them.
 * Appending leaves rows unsorted, so sort must run before locate is relied on. Every step that
 * moves or removes rows goes through all columns together and then renumbers the bound key
 * objects. share passes key objects between a table and its snapshot, using each object's table
 * pointer to decide who may bind it.
 */
#include "animation/keys/key_table.h"

#include <algorithm>
#include <bit>
#include <new>
#include <numeric>
#include <utility>

#include "animation/keys/file_key.h"
#include "animation/keys/key_search.h"
#include "animation/keys/value_key.h"

namespace {

// Column helpers: a column holds stride entries per key; an empty column of a table
// with keys is one that is not kept (all zero, or nothing made yet).
template <typename T>
void erase_row(std::vector<T>& column, std::size_t stride, std::size_t row) {
  // The stride is 0 for values while the table has no channels, and unkept columns are empty; both
  // would make the iterator arithmetic below invalid or pointless.
  if (stride == 0 || column.empty()) {
    return;
  }
  const auto first = column.begin() + static_cast<std::ptrdiff_t>(row * stride);
  column.erase(first, first + static_cast<std::ptrdiff_t>(stride));
}

// Moves the last row to row, the rows from there on one further.
template <typename T>
void move_last_row(std::vector<T>& column, std::size_t stride, std::size_t row) {
  if (stride == 0 || column.empty()) {
    return;
  }
  const auto first = column.begin() + static_cast<std::ptrdiff_t>(row * stride);
  std::rotate(first, column.end() - static_cast<std::ptrdiff_t>(stride), column.end());
}

// order[i] names the old row that ends up at row i. Entries are moved rather than copied because
// the file column holds unique pointers.
template <typename T>
void reorder_rows(std::vector<T>& column, std::size_t stride,
                  const std::vector<std::size_t>& order) {
  if (stride == 0 || column.empty()) {
    return;
  }
  std::vector<T> sorted;
  sorted.reserve(column.size());
  for (const std::size_t row : order) {
    for (std::size_t i = 0; i < stride; ++i) {
      sorted.push_back(std::move(column[row * stride + i]));
    }
  }
  column = std::move(sorted);
}

// Only shrinks, so after a failed append it trims the columns that already grew and leaves the
// others alone.
template <typename T>
void cut_to_rows(std::vector<T>& column, std::size_t stride, std::size_t rows) {
  if (column.size() > rows * stride) {
    column.resize(rows * stride);
  }
}

// Compares bits, so -0.0 does not count as zero and is stored rather than dropped.
bool is_zero(float value) { return std::bit_cast<std::uint32_t>(value) == 0; }

}  // namespace

KeyTableC::KeyTableC(Role role, int channels)
    : role_(role), width_(clamp_key_channels(channels)) {}

KeyTableC::~KeyTableC() { release_keys(); }

// Calls f with each column and its entries per row. A row of values_ has three parts of width_
// floats: values, in tangents, out tangents. With width 2, the in tangents of row 1 start at (1 *
// 3 + 1) * 2 = 8.
template <typename F>
void KeyTableC::for_each_column(F&& f) {
  f(times_, 1);
  f(flags_, 1);
  f(kinds_, 1);
  f(values_, 3 * static_cast<std::size_t>(width_));
  f(shapes_, static_cast<std::size_t>(SHAPE_FIELD_COUNT));
  f(files_, 1);
  f(keys_, 1);
}

// Gives every row room for more channels and never narrows. Two keys going from 1 to 3 channels
// have 6 parts: part 4 moves from index 4 to index 12 and its two new entries are 0. The members
// change only after the new column is filled, so a failed allocation leaves the table as it was.
void KeyTableC::widen(int channels) {
  channels = std::min(channels, KEY_MAX_CHANNELS);
  if (channels <= width_) {
    return;
  }
  const std::size_t rows = size() * 3;
  std::vector<float> wider(rows * static_cast<std::size_t>(channels), 0.0f);
  for (std::size_t part = 0; part < rows; ++part) {
    std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(part * width_), width_,
                wider.begin() + static_cast<std::ptrdiff_t>(part * channels));
  }
  values_ = std::move(wider);
  width_ = channels;
}

// The shape column is created by the first nonzero value, with zeros for all other rows; until
// then, writing zero needs no storage.
void KeyTableC::set_shape(std::size_t row, KeyShapeField field, float value) {
  if (shapes_.empty()) {
    if (is_zero(value)) {
      return;
    }
    shapes_.assign(size() * SHAPE_FIELD_COUNT, 0.0f);
  }
  shapes_[row * SHAPE_FIELD_COUNT + field] = value;
}

ValueKeyDataC KeyTableC::value_data(std::size_t row) const {
  ValueKeyDataC data;
  data.channels = channels(row);
  float* parts[3] = {data.values, data.in_tangents, data.out_tangents};
  for (int which = 0; which < 3; ++which) {
    // Copies the table's width, not the key's channel count; entries past the key's channels were
    // stored as zero.
    std::copy_n(part(row, which), width_, parts[which]);
  }
  for (int field = 0; field < SHAPE_FIELD_COUNT; ++field) {
    data.shape[field] = shape(row, static_cast<KeyShapeField>(field));
  }
  return data;
}

void KeyTableC::set_value_data(std::size_t row, const ValueKeyDataC& data) {
  const int channels = clamp_key_channels(data.channels);
  widen(channels);
  kinds_[row] = static_cast<std::uint8_t>(channels);
  const float* parts[3] = {data.values, data.in_tangents, data.out_tangents};
  for (int which = 0; which < 3; ++which) {
    float* to = part(row, which);
    for (int j = 0; j < width_; ++j) {
      // Clears the channels this key lacks, which keeps the zero rule when another key made the
      // table wider.
      to[j] = j < channels ? parts[which][j] : 0.0f;
    }
  }
  for (int field = 0; field < SHAPE_FIELD_COUNT; ++field) {
    set_shape(row, static_cast<KeyShapeField>(field), data.shape[field]);
  }
}

// Returns the new row, or NO_ROW with the row count unchanged when memory runs out. A width gained
// on the way stays, which only adds zero channels.
std::size_t KeyTableC::append_value(i32 time, u32 flags, int channels) {
  channels = clamp_key_channels(channels);
  const std::size_t row = size();
  try {
    widen(channels);
    times_.push_back(time);
    flags_.push_back(flags);
    kinds_.push_back(static_cast<std::uint8_t>(channels));
    values_.resize(values_.size() + 3 * static_cast<std::size_t>(width_), 0.0f);
    // Optional columns grow only if they already exist; an existing one must grow, or its rows
    // would no longer line up with the times.
    if (!shapes_.empty()) {
      shapes_.resize(shapes_.size() + SHAPE_FIELD_COUNT, 0.0f);
    }
    if (!files_.empty()) {
      files_.emplace_back();
    }
    if (!keys_.empty()) {
      keys_.push_back(nullptr);
    }
  } catch (const std::bad_alloc&) {
    // The exception may come after any of the pushes, so each column is cut back to the old row
    // count.
    for_each_column([&](auto& column, std::size_t stride) { cut_to_rows(column, stride, row); });
    return NO_ROW;
  }
  return row;
}

std::size_t KeyTableC::append_file(i32 time, u32 flags, const FileKeyDataC& data) {
  const std::size_t row = size();
  try {
    auto fields = std::make_unique<FileKeyDataC>(data);
    // The first file key gives all earlier rows an empty pointer, so that its own fields land at
    // index row.
    if (files_.empty()) {
      files_.resize(row);
    }
    files_.push_back(std::move(fields));
    times_.push_back(time);
    flags_.push_back(flags);
    kinds_.push_back(FILE_KIND);
    values_.resize(values_.size() + 3 * static_cast<std::size_t>(width_), 0.0f);
    if (!shapes_.empty()) {
      shapes_.resize(shapes_.size() + SHAPE_FIELD_COUNT, 0.0f);
    }
    if (!keys_.empty()) {
      keys_.push_back(nullptr);
    }
  } catch (const std::bad_alloc&) {
    for_each_column([&](auto& column, std::size_t stride) { cut_to_rows(column, stride, row); });
    return NO_ROW;
  }
  // Counted only after everything succeeded, so the failure path has no count to undo.
  ++file_keys_;
  return row;
}

void KeyTableC::sort() {
  const std::size_t count = size();
  if (std::is_sorted(times_.begin(), times_.end())) {
    return;
  }
  // Reaching this line means the times are unsorted, so there are at least two and end() - 1 is
  // valid. Times 10, 20, 30, 20 give row 2, and the rotation yields 10, 20, 20, 30.
  if (std::is_sorted(times_.begin(), times_.end() - 1)) {
    // One key out of place at the end, as add_key leaves it: it goes after the keys of
    // its time.
    const auto to = std::upper_bound(times_.begin(), times_.end() - 1, times_.back());
    const auto row = static_cast<std::size_t>(to - times_.begin());
    for_each_column([&](auto& column, std::size_t stride) { move_last_row(column, stride, row); });
  } else {
    std::vector<std::size_t> order(count);
    std::iota(order.begin(), order.end(), std::size_t{0});
    // The whole order is settled before any column moves, because the comparison reads times_,
    // which is the first column to be rearranged.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return times_[a] < times_[b]; });
    for_each_column([&](auto& column, std::size_t stride) { reorder_rows(column, stride, order); });
  }
  renumber_keys();
}

// Needs at least one row, since the search reads the first and last time straight away.
std::size_t KeyTableC::locate(i32 time) const { return locate_key(times_.data(), size(), time); }

// Scans from the front, so it also works on unsorted rows and returns the first of several equal
// times. The 64-bit argument lets a time outside the 32-bit range simply match nothing.
std::size_t KeyTableC::find_time(std::int64_t time) const {
  for (std::size_t row = 0; row < times_.size(); ++row) {
    if (times_[row] == time) {
      return row;
    }
  }
  return NO_ROW;
}

// Returns the same object for a row on every call while it stays bound. Null means the row is out
// of range or there was no memory, and the row's fields are unaffected either way.
KeyC* KeyTableC::key(std::size_t row) {
  if (row >= size()) {
    return nullptr;
  }
  if (!keys_.empty() && keys_[row] != nullptr) {
    return keys_[row];
  }
  KeyC* made = is_file_key(row) ? static_cast<KeyC*>(FileKeyC::create_new())
                                : static_cast<KeyC*>(ValueKeyC::create_new(kinds_[row]));
  if (made == nullptr) {
    return nullptr;
  }
  if (keys_.empty()) {
    try {
      keys_.assign(size(), nullptr);
    } catch (const std::bad_alloc&) {
      made->release();
      return nullptr;
    }
  }
  bind(made, row);
  return made;
}

// The key column must already have a slot for row. From here on the object's fields are those of
// the row.
void KeyTableC::bind(KeyC* key, std::size_t row) {
  keys_[row] = key;
  key->table_ = this;
  key->row_ = row;
}

// Copies the row's fields into the object before unbinding it, so it must run while the row still
// exists. The slot in keys_ is left for the caller to deal with.
void KeyTableC::detach(KeyC* key, std::size_t row) {
  key->time_ = times_[row];
  key->flags_ = flags_[row];
  if (auto* file_key = dynamic_cast<FileKeyC*>(key); file_key != nullptr && is_file_key(row)) {
    file_key->data_ = *files_[row];
  } else if (auto* value_key = dynamic_cast<ValueKeyC*>(key); value_key != nullptr) {
    value_key->data_ = value_data(row);
  }
  key->table_ = nullptr;
}

void KeyTableC::renumber_keys() {
  for (std::size_t row = 0; row < keys_.size(); ++row) {
    if (owns(keys_[row])) {
      keys_[row]->row_ = row;
    }
  }
}

// Removes a row and returns its object, which may be null when make_key is false and nobody had
// asked for one. owned tells the caller that the object was bound here and its reference is now
// the caller's; an object merely shared leaves it false.
KeyC* KeyTableC::take(std::size_t row, bool make_key, bool& owned) {
  owned = false;
  if (row >= size()) {
    return nullptr;
  }
  KeyC* object = make_key ? key(row) : (keys_.empty() ? nullptr : keys_[row]);
  if (owns(object)) {
    detach(object, row);
    owned = true;
  }
  // The kind has to be read before the erase below, after which row holds the following key.
  if (is_file_key(row)) {
    --file_keys_;
  }
  for_each_column([&](auto& column, std::size_t stride) { erase_row(column, stride, row); });
  renumber_keys();
  return object;
}

// Drops only the pointer; the object is neither released nor unbound, and the row keeps its
// fields.
void KeyTableC::forget_key(std::size_t row) {
  if (row < keys_.size()) {
    keys_[row] = nullptr;
  }
}

void KeyTableC::release_keys() {
  // The list is emptied before any release, so a forget_key call made during one finds no slot to
  // touch.
  std::vector<KeyC*> keys = std::move(keys_);
  keys_.clear();
  for (KeyC* key : keys) {
    if (owns(key)) {
      key->table_ = nullptr;
      key->release();
    }
  }
}

void KeyTableC::clear() {
  release_keys();
  for_each_column([](auto& column, std::size_t) { column.clear(); });
  file_keys_ = 0;
}

// Leaves keys_ alone, so callers must settle the key objects themselves. File fields are cloned,
// with empty pointers kept for rows that have none, so the tables never share them.
void KeyTableC::copy_columns(const KeyTableC& source) {
  width_ = source.width_;
  file_keys_ = source.file_keys_;
  times_ = source.times_;
  flags_ = source.flags_;
  kinds_ = source.kinds_;
  values_ = source.values_;
  shapes_ = source.shapes_;
  files_.clear();
  if (!source.files_.empty()) {
    files_.reserve(source.files_.size());
    for (const auto& fields : source.files_) {
      files_.push_back(fields != nullptr ? std::make_unique<FileKeyDataC>(*fields) : nullptr);
    }
  }
}

void KeyTableC::copy_from(const KeyTableC& source) {
  // Copying onto itself would otherwise release the table's own key objects.
  if (&source == this) {
    return;
  }
  release_keys();
  copy_columns(source);
}

// Takes over source's fields and its key objects. Objects of ours that drop out are detached
// before the columns are overwritten, since detaching reads the old rows.
void KeyTableC::share(KeyTableC& source) {
  if (&source == this) {
    return;
  }
  // A snapshot needs an object for every row, so that restoring brings back the same objects
  // rather than new ones.
  if (role_ == Role::snapshot) {
    for (std::size_t row = 0; row < source.size(); ++row) {
      source.key(row);
    }
  }
  std::vector<KeyC*> incoming = source.keys_;
  // The sorted copy serves only the lookup below; incoming keeps the row order.
  std::vector<KeyC*> shared = incoming;
  std::sort(shared.begin(), shared.end());
  // Our key objects that source does not hold leave the table with their current
  // fields; whoever was handed them (an undo recorder, as added keys) keeps them.
  for (std::size_t row = 0; row < keys_.size(); ++row) {
    KeyC* key = keys_[row];
    if (owns(key) && !std::binary_search(shared.begin(), shared.end(), key)) {
      detach(key, row);
    }
  }
  copy_columns(source);
  keys_ = std::move(incoming);
  if (role_ == Role::snapshot) {
    renumber_keys();
    return;
  }
  for (std::size_t row = 0; row < keys_.size(); ++row) {
    KeyC* key = keys_[row];
    if (key == nullptr) {
      continue;
    }
    // An object may be bound here if no table holds it, if it is already ours, or if it belongs to
    // the snapshot being restored.
    const bool free = key->table_ == nullptr || key->table_ == this ||
                      (source.role_ == Role::snapshot && key->table_ == &source);
    if (free) {
      bind(key, row);
    } else {
      // Still a row of another controller: not ours to take; a new object is made
      // when this row's key is asked for.
      keys_[row] = nullptr;
    }
  }
}

// Covers the columns that grow with every append. The values are sized for the current width, so a
// later widening allocates anew.
void KeyTableC::reserve(std::size_t rows) {
  times_.reserve(rows);
  flags_.reserve(rows);
  kinds_.reserve(rows);
  values_.reserve(rows * 3 * static_cast<std::size_t>(width_));
}

void KeyTableC::shrink_to_fit() {
  // An eighth more than the keys is left alone: giving it back costs a copy of every
  // column.
  const std::size_t keys = size();
  // Judged by the times alone: with 80 keys, a capacity of 90 is kept and 91 is trimmed.
  if (times_.capacity() - keys > keys / 8) {
    for_each_column([](auto& column, std::size_t) { column.shrink_to_fit(); });
  }
}
