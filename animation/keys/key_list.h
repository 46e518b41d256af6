// The time-sorted list of mark objects a time segment holds: access by index, removal
// through the undo recorder, deep copy and sharing. Whether the list owns its marks or
// shares them with the segment it was taken from (restore data) is fixed when it is
// made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/keys/key.h"

class KeyListC {
 public:
  enum class Role { own, snapshot };

  explicit KeyListC(Role role) : owns_(role == Role::own) {}
  ~KeyListC();
  KeyListC(const KeyListC&) = delete;
  KeyListC& operator=(const KeyListC&) = delete;

  std::size_t size() const { return keys_.size(); }
  bool empty() const { return keys_.empty(); }
  // Null when index is out of range.
  KeyC* at(i32 index) const;
  KeyC* operator[](std::size_t index) const { return keys_[index]; }
  std::vector<KeyC*>::const_iterator begin() const { return keys_.begin(); }
  std::vector<KeyC*>::const_iterator end() const { return keys_.end(); }

  // Appends without sorting (loading sorts once at the end).
  void append(KeyC* key) { keys_.push_back(key); }
  // Takes the key at index out of the list: an undo recorder receives it as removed
  // data; without one an owned key is released. Out of range: nothing.
  void remove(i32 index, UndoRecorderC* undo);
  // The first key whose time is exactly time; null when there is none.
  KeyC* find_time(std::int64_t time) const;
  // Stable sort by time; keys at one time keep their order.
  void sort();

  // Becomes a deep copy of source: owned keys are released first, shared ones only
  // forgotten.
  void copy_from(const KeyListC& source);
  // Shares source's keys.
  void share(const KeyListC& source);

 private:
  void drop_all();

  bool owns_;
  std::vector<KeyC*> keys_;
};
