/*
 * Keeps an integer parameter's labels in a vector sorted by value, each value once, so that adding
 * and removing can use binary search. Range, storage and evaluation are left to the ValueParamC
 * base. Loading gathers label records in a separate list, which finish_load merges into the live
 * one in a single pass, so it has to follow the last load_extra.
 */
#include "animation/params/int_param.h"

#include <algorithm>
#include <utility>

IntParamC::IntParamC() = default;

IntParamC::IntParamC(RestorableC* origin) : ValueParamC(origin) {}

IntParamC::IntParamC(GizmoBaseC* parent, const char* name, i32 value, i32 id, i32 style,
                     bool animatable, i32 min, i32 max, i32 increment)
    : ValueParamC(parent, name, value, id, style, animatable, min, max, increment) {}

IntParamC* IntParamC::create_new(GizmoBaseC* parent, const char* name, i32 value, i32 id, i32 style,
                                 bool animatable, i32 min, i32 max, i32 increment) {
  return new (std::nothrow)
      IntParamC(parent, name, value, id, style, animatable, min, max, increment);
}

IntParamC* IntParamC::create() { return new (std::nothrow) IntParamC(); }

IntParamC* IntParamC::create(RestorableC* origin) { return new (std::nothrow) IntParamC(origin); }

void IntParamC::copy_extra(IntParamC* source) { labels_ = source->labels_; }

void IntParamC::save_extra(ChunkSaverC* saver, WriteStatus& status) {
  for (const Label& label : labels_) {
    status.keep(saver->begin_chunk(PARAM_CHUNK_INT_LABEL, PARAM_CHUNK_VERSION));
    // Cut to kNameBufferSize - 1 characters so that name and terminator fit the buffer load_extra
    // reads into.
    status.keep(saver->write_string(label.second.substr(0, kNameBufferSize - 1).c_str()));
    status.keep(saver->write_value(label.first));
    status.keep(saver->end_chunk());
  }
}

u32 IntParamC::load_extra(ChunkLoaderC* loader, u32 id) {
  // A foreign chunk id is not an error: nothing is read and loading can go on.
  if (id != PARAM_CHUNK_INT_LABEL) {
    return CHUNK_OK;
  }
  char name[kNameBufferSize];
  i32 value = 0;
  u32 read = loader->read_string(name, kNameBufferSize);
  if (read == CHUNK_OK) {
    read = loader->read_value(value);
  }
  if (read == CHUNK_OK) {
    // Reached only when both name and value were read, so a broken record adds no label.
    loaded_labels_.emplace_back(value, name);
  }
  return read;
}

// The exchange leaves loaded_labels_ empty, so a later load cannot merge these labels again.
void IntParamC::finish_load() { merge_labels(std::exchange(loaded_labels_, {})); }

void IntParamC::set_min_max(i32 min, i32 max) { set_range(min, max); }
i32 IntParamC::get_min() { return min_; }
i32 IntParamC::get_max() { return max_; }

void IntParamC::clear_labels() { labels_.clear(); }

void IntParamC::add_label(i32 value, const std::string& name) {
  // Finds the first label not below value: either the one to rename or the spot where inserting
  // keeps the order. With values 1, 4 and 9, adding 6 inserts before 9.
  auto at = std::lower_bound(labels_.begin(), labels_.end(), value,
                             [](const Label& label, i32 v) { return label.first < v; });
  if (at != labels_.end() && at->first == value) {
    at->second = name;
  } else {
    labels_.emplace(at, value, name);
  }
}

void IntParamC::add_label(i32 value, const char* name) {
  add_label(value, std::string(name != nullptr ? name : ""));
}

i32 IntParamC::get_label_count() { return static_cast<i32>(labels_.size()); }

const char* IntParamC::get_label_name(i32 index) {
  if (index < 0 || index >= get_label_count()) {
    return nullptr;
  }
  return labels_[static_cast<size_t>(index)].second.c_str();
}

// 0 can also be a real label's value, so only the index range tells the two cases apart.
i32 IntParamC::get_label_value(i32 index) {
  if (index < 0 || index >= get_label_count()) {
    return 0;
  }
  return labels_[static_cast<size_t>(index)].first;
}

// Takes the label's value, not its index; a value without a label changes nothing.
void IntParamC::remove_label(i32 value) {
  auto at = std::lower_bound(labels_.begin(), labels_.end(), value,
                             [](const Label& label, i32 v) { return label.first < v; });
  if (at != labels_.end() && at->first == value) {
    labels_.erase(at);
  }
}

void IntParamC::merge_labels(std::vector<Label> added) {
  if (added.empty()) {
    return;
  }
  // Existing labels go in front of the added ones, so that on equal values the added name comes
  // last and wins.
  std::vector<Label> all = std::move(labels_);
  all.insert(all.end(), std::make_move_iterator(added.begin()),
             std::make_move_iterator(added.end()));
  // Stable: among equal values the later entry comes last and its name wins, as with
  // add_label one by one.
  std::stable_sort(all.begin(), all.end(),
                   [](const Label& a, const Label& b) { return a.first < b.first; });
  labels_.clear();
  for (Label& label : all) {
    // For example, 1 "A", 3 "B" merged with 3 "C", 2 "D" sorts to A, D, B, C; C then overwrites B,
    // leaving 1 "A", 2 "D", 3 "C".
    if (!labels_.empty() && labels_.back().first == label.first) {
      labels_.back().second = std::move(label.second);
    } else {
      labels_.push_back(std::move(label));
    }
  }
}

u32 IntParamC::set_val(i32 time, const i32* value) { return store_value(time, *value); }

void IntParamC::get_val(i32 time, i32* value) { *value = value_at(time); }
