// SubObject and SubObjectList: how an object holds its sub-objects (an effect's time
// segment and gizmos, a gizmo's parameters, a parameter's controller, a layer's
// effects). The holder owns them unless it is restore data made by make_snapshot,
// which shares its origin's instead. That is decided once, when the holder is
// constructed, and the ending, copying and sharing rules live here rather than in
// every holder. See docs/objects.md.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "animation/object/module_object.h"

// One sub-object, or none. Declare it with the holder, `SubObject<ControllerC>
// controller_{*this};`, and give it its object in the holder's ordinary constructor.
template <typename T>
class SubObject {
 public:
  // Owned when holder is an ordinary object, shared when it is restore data.
  explicit SubObject(const RestorableC& holder, T* object = nullptr)
      : object_(object), owned_(!holder.is_restore_data()) {}
  SubObject(const SubObject&) = delete;
  SubObject& operator=(const SubObject&) = delete;
  ~SubObject() { reset(); }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  bool owned() const { return owned_; }

  // Deep copy: the held object copies the source's; nothing when either is missing.
  void copy_from(const SubObject& source) {
    if (object_ != nullptr && source.object_ != nullptr) {
      object_->copy(source.object_);
    }
  }
  // Restore: holds the source's object, which stays the source's to end.
  void share(const SubObject& source) { object_ = source.object_; }
  // Holds object from now on and hands back the previous one unended: a snapshot may
  // still share it.
  T* exchange(T* object) { return std::exchange(object_, object); }
  // Ends the held object if it is owned, and holds object instead.
  void reset(T* object = nullptr) {
    T* previous = std::exchange(object_, object);
    if (owned_ && previous != nullptr) {
      previous->release();
    }
  }

 private:
  T* object_;
  bool owned_;
};

// A list of sub-objects, all owned or all shared like SubObject. Entries may be null
// (a stored list may hold gaps); they are skipped when ending and duplicating.
// Container is std::vector<T*> or std::deque<T*>.
template <typename T, typename Container = std::vector<T*>>
class SubObjectList {
 public:
  explicit SubObjectList(const RestorableC& holder) : owned_(!holder.is_restore_data()) {}
  SubObjectList(const SubObjectList&) = delete;
  SubObjectList& operator=(const SubObjectList&) = delete;
  ~SubObjectList() { clear(); }

  bool owned() const { return owned_; }
  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  T* operator[](std::size_t index) const { return items_[index]; }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  auto rbegin() const { return items_.rbegin(); }
  auto rend() const { return items_.rend(); }

  // Both take the entry into the list: owned from now on unless the list is shared.
  void push_back(T* object) { items_.push_back(object); }
  void push_front(T* object) { items_.push_front(object); }
  // Takes the entry into the list before position index (at most the size).
  void insert(std::size_t index, T* object) {
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(index), object);
  }
  // Removes the entry at index without ending it and hands it to the caller.
  T* take(std::size_t index) {
    T* object = items_[index];
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    return object;
  }
  // Removes every entry without ending any and hands them to the caller.
  Container take_all() { return std::exchange(items_, Container()); }

  // Ends the owned entries and empties the list.
  void clear() {
    Container items = take_all();
    if (owned_) {
      for (T* object : items) {
        if (object != nullptr) {
          object->release();
        }
      }
    }
  }

  // Deep copy: the list becomes duplicates of the source's entries, in its order, each
  // passed to adopt (to point it at its new holder) before it is added; the entries it
  // held before are ended when owned. Entries that cannot be duplicated are left out.
  template <typename Adopt>
  void duplicate_from(const SubObjectList& source, Adopt&& adopt) {
    Container duplicates;
    for (T* object : source.items_) {
      if (object == nullptr) {
        continue;
      }
      if (auto* duplicate = static_cast<T*>(object->duplicate())) {
        adopt(duplicate);
        duplicates.push_back(duplicate);
      }
    }
    clear();
    items_ = std::move(duplicates);
  }
  void duplicate_from(const SubObjectList& source) {
    duplicate_from(source, [](T*) {});
  }

  // Deep copy into a fixed list: each entry copies the source's entry at its index (up
  // to the shorter list, skipping gaps), then is passed to after.
  template <typename After>
  void copy_counterparts(const SubObjectList& source, After&& after) {
    const std::size_t count = std::min(items_.size(), source.items_.size());
    for (std::size_t i = 0; i < count; ++i) {
      if (items_[i] != nullptr && source.items_[i] != nullptr) {
        items_[i]->copy(source.items_[i]);
        after(items_[i]);
      }
    }
  }
  void copy_counterparts(const SubObjectList& source) {
    copy_counterparts(source, [](T*) {});
  }

  // Restore: the list holds the source's entries, which stay the source's to end.
  void share(const SubObjectList& source) { items_ = source.items_; }
  // Restore into a fixed list: each entry up to the shorter list becomes the source's
  // entry at its index.
  void share_counterparts(const SubObjectList& source) {
    const std::size_t count = std::min(items_.size(), source.items_.size());
    std::copy_n(source.items_.begin(), count, items_.begin());
  }

 private:
  Container items_;
  bool owned_;
};
