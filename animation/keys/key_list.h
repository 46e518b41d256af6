// The time-sorted key list that controllers and time segments hold: access by index,
// removal through the undo recorder, deep copy and sharing, and locate, the key in
// force at a time. The list owns its keys unless its holder is restore data; the holder
// says which when it matters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/keys/key.h"

class KeyListC {
 public:
  KeyListC() = default;
  KeyListC(const KeyListC&) = delete;
  KeyListC& operator=(const KeyListC&) = delete;

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // Null when index is out of range.
  KeyC* at(i32 index) const;
  KeyC* operator[](std::size_t index) const { return keys_[index]; }
  KeyC* front() const { return keys_.front(); }
  KeyC* back() const { return keys_.back(); }
  std::vector<KeyC*>::const_iterator begin() const { return keys_.begin(); }
  std::vector<KeyC*>::const_iterator end() const { return keys_.end(); }

  // Appends without sorting (loading sorts once at the end).
  void append(KeyC* key) { keys_.push_back(key); }
  // Takes the key at index out of the list: an undo recorder receives it as removed
  // data; without one an owned key is released. Out of range: nothing.
  void remove(i32 index, UndoRecorderC* undo, bool owned);
  // The first key whose time is exactly time; null when there is none.
  KeyC* find_time(std::int64_t time) const;
  // Stable sort by time; keys at one time keep their order. Refreshes the times.
  void sort();
  // Reads every key's time into the contiguous list that locate searches.
  void refresh_times();
  const std::vector<i32>& times() const { return times_; }

  // The index of the key in force at time, for a non-empty list sorted by time: 0 at or
  // before the first key, the last index at or after the last key, else the last key
  // whose time is at or before time. A key moved with its own set_time since the last
  // refresh is found all the same.
  std::size_t locate(i32 time) const;

  // Releases every key and empties the list.
  void release_all();
  // Empties the list without releasing (the keys belong to another list).
  void forget_all() { keys_.clear(); times_.clear(); }
  // Becomes a deep copy of source: owned keys are released first, shared ones only
  // forgotten.
  void copy_from(const KeyListC& source, bool owned);
  // Shares source's keys.
  void share(const KeyListC& source);

 private:
  std::vector<KeyC*> keys_;
  std::vector<i32> times_;
};
