#include "tools/korv/edit_undo.h"

#include <utility>

EditUndoC::~EditUndoC() { clear(); }

void EditUndoC::begin_record(const char* name) {
  if (depth_++ == 0) {
    open_ = StepC{name != nullptr ? name : "", {}};
  }
}

void EditUndoC::end_record() {
  if (depth_ == 0 || --depth_ > 0) {
    return;
  }
  StepC step = std::exchange(open_, StepC{});
  if (step.entries.empty()) {
    return;
  }
  drop_undone();
  steps_.push_back(std::move(step));
  done_ = steps_.size();
}

void EditUndoC::take_snapshot(RestorableC* snapshot) {
  if (snapshot == nullptr) {
    return;
  }
  if (depth_ == 0) {
    // A change outside any record cannot be taken back on its own: the snapshot is
    // of no use, and it owns nothing.
    snapshot->release();
    return;
  }
  open_.entries.push_back({snapshot, 0});
}

void EditUndoC::take_added_or_removed(RestorableC* object, int kind) {
  if (object == nullptr || (kind != UNDO_REMOVED && kind != UNDO_ADDED)) {
    return;
  }
  if (depth_ == 0) {
    if (kind == UNDO_REMOVED) {
      object->release();
    }
    return;
  }
  open_.entries.push_back({object, kind});
}

std::string EditUndoC::undo_name() const { return can_undo() ? steps_[done_ - 1].name : ""; }

std::string EditUndoC::redo_name() const { return can_redo() ? steps_[done_].name : ""; }

void EditUndoC::apply(EntryC& entry) {
  if (entry.kind != 0) {
    return;  // the lists' own snapshots put added and removed objects back or out
  }
  RestorableC* origin = entry.object->get_origin();
  RestorableC* now = origin->make_snapshot();
  origin->restore(entry.object);
  entry.object->release();
  entry.object = now;
}

bool EditUndoC::undo() {
  if (!can_undo() || depth_ > 0) {
    return false;
  }
  StepC& step = steps_[--done_];
  for (auto it = step.entries.rbegin(); it != step.entries.rend(); ++it) {
    apply(*it);
  }
  return true;
}

bool EditUndoC::redo() {
  if (!can_redo() || depth_ > 0) {
    return false;
  }
  StepC& step = steps_[done_++];
  for (EntryC& entry : step.entries) {
    apply(entry);
  }
  return true;
}

void EditUndoC::release_step(StepC& step, bool done) {
  for (EntryC& entry : step.entries) {
    const bool owned = entry.kind == 0 || (done && entry.kind == UNDO_REMOVED) ||
                       (!done && entry.kind == UNDO_ADDED);
    if (owned && entry.object != nullptr) {
      entry.object->release();
    }
    entry.object = nullptr;
  }
  step.entries.clear();
}

void EditUndoC::drop_undone() {
  while (steps_.size() > done_) {
    release_step(steps_.back(), false);
    steps_.pop_back();
  }
  if (mark_ > static_cast<long>(done_)) {
    mark_ = -1;  // the saved state can no longer be reached
  }
}

void EditUndoC::clear() {
  // A record still open refers to the same objects: it goes too.
  release_step(open_, true);
  open_ = StepC{};
  depth_ = 0;
  drop_undone();
  while (!steps_.empty()) {
    release_step(steps_.back(), true);
    steps_.pop_back();
  }
  done_ = 0;
  mark_ = 0;
}
