#include "animation/keys/key_list.h"

#include <algorithm>

#include "animation/keys/key_search.h"

KeyC* KeyListC::at(i32 index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= keys_.size()) {
    return nullptr;
  }
  return keys_[static_cast<std::size_t>(index)];
}

void KeyListC::remove(i32 index, UndoRecorderC* undo, bool owned) {
  KeyC* key = at(index);
  if (key == nullptr) {
    return;
  }
  keys_.erase(keys_.begin() + index);
  if (undo != nullptr) {
    undo->take_added_or_removed(key, UNDO_REMOVED);
  } else if (owned) {
    // Nobody else can hold the key: without a recorder it would only leak.
    key->release();
  }
}

KeyC* KeyListC::find_time(std::int64_t time) const {
  for (KeyC* key : keys_) {
    if (key->time() == time) {
      return key;
    }
  }
  return nullptr;
}

void KeyListC::sort() {
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const KeyC* a, const KeyC* b) { return a->time() < b->time(); });
  refresh_times();
}

void KeyListC::refresh_times() {
  times_.resize(keys_.size());
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    times_[i] = keys_[i]->time();
  }
}

std::size_t KeyListC::locate(i32 time) const {
  const int count = static_cast<int>(keys_.size());
  if (time <= keys_.front()->time()) {
    return 0;
  }
  if (time >= keys_.back()->time()) {
    return keys_.size() - 1;
  }
  // The binary search reads the cached times; the segment it finds is checked against
  // the keys themselves and, when they disagree, found again by a scan of them.
  if (times_.size() == keys_.size()) {
    const int found = find_next_key(times_.data(), count, time);
    if (keys_[found - 1]->time() <= time && time < keys_[found]->time()) {
      return static_cast<std::size_t>(found - 1);
    }
  }
  for (int i = 1; i < count - 1; ++i) {
    if (keys_[i]->time() > time) {
      return static_cast<std::size_t>(i - 1);
    }
  }
  return keys_.size() - 2;
}

void KeyListC::release_all() {
  for (KeyC* key : keys_) {
    key->release();
  }
  forget_all();
}

void KeyListC::copy_from(const KeyListC& source, bool owned) {
  if (&source == this) {
    return;
  }
  if (owned) {
    release_all();
  } else {
    forget_all();
  }
  keys_.reserve(source.keys_.size());
  for (KeyC* key : source.keys_) {
    if (auto* duplicate = dynamic_cast<KeyC*>(key->duplicate()); duplicate != nullptr) {
      keys_.push_back(duplicate);
    }
  }
  refresh_times();
}

void KeyListC::share(const KeyListC& source) {
  if (&source == this) {
    return;
  }
  keys_ = source.keys_;
  times_ = source.times_;
}
