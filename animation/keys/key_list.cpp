/*
 * Holds pointers to mark objects and applies one ownership rule throughout: only a list made as
 * owner releases them. Appending does not sort, so callers sort once the list is filled.
 */
#include "animation/keys/key_list.h"

#include <algorithm>

KeyListC::~KeyListC() { drop_all(); }

KeyC* KeyListC::at(i32 index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= keys_.size()) {
    return nullptr;
  }
  return keys_[static_cast<std::size_t>(index)];
}

void KeyListC::remove(i32 index, UndoRecorderC* undo) {
  KeyC* key = at(index);
  if (key == nullptr) {
    return;
  }
  keys_.erase(keys_.begin() + index);
  if (undo != nullptr) {
    // The recorder is handed the key without a release here, whichever role the list has.
    undo->take_added_or_removed(key, UNDO_REMOVED);
  } else if (owns_) {
    // Nobody else can hold the key: without a recorder it would only leak.
    key->release();
  }
}

KeyC* KeyListC::find_time(std::int64_t time) const {
  for (KeyC* key : keys_) {
    // The key's time is widened to 64 bits, so a time outside the 32-bit range matches nothing.
    if (key->time() == time) {
      return key;
    }
  }
  return nullptr;
}

void KeyListC::sort() {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const KeyC* a, const KeyC* b) { return a->time() < b->time(); });
}

void KeyListC::drop_all() {
  if (owns_) {
    for (KeyC* key : keys_) {
      key->release();
    }
  }
  keys_.clear();
}

void KeyListC::copy_from(const KeyListC& source) {
  if (&source == this) {
    return;
  }
  drop_all();
  keys_.reserve(source.keys_.size());
  for (KeyC* key : source.keys_) {
    // A key that cannot be duplicated is left out, so the copy can be shorter than source.
    if (auto* duplicate = dynamic_cast<KeyC*>(key->duplicate()); duplicate != nullptr) {
      keys_.push_back(duplicate);
    }
  }
}

void KeyListC::share(const KeyListC& source) {
  if (&source == this) {
    return;
  }
  keys_ = source.keys_;
}
