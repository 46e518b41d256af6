// The editor's undo history: the UndoRecorderC korv edit installs on what a change
// touches. One record is one step of Ctrl+Z; undoing restores each changed object from
// its snapshot (last change first) after taking one of the state it leaves, for redo.
// What a step removed is the history's while the step is done, what it added while it
// is undone; a dropped step releases them, and every snapshot.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "animation/object/module_object.h"

class EditUndoC : public UndoRecorderC {
 public:
  EditUndoC() = default;
  EditUndoC(const EditUndoC&) = delete;
  EditUndoC& operator=(const EditUndoC&) = delete;
  ~EditUndoC() override;

  // Records nest: only the outermost one makes a step. A step that recorded nothing is
  // not kept. Starting a step forgets the steps that were undone.
  void begin_record(const char* name) override;
  void end_record() override;
  void take_snapshot(RestorableC* snapshot) override;
  void take_added_or_removed(RestorableC* object, int kind) override;

  bool can_undo() const { return done_ > 0; }
  bool can_redo() const { return done_ < steps_.size(); }
  // The name of the step Ctrl+Z (Ctrl+Shift+Z) would take back (do again), or "".
  std::string undo_name() const;
  std::string redo_name() const;
  bool undo();
  bool redo();
  // Forgets every step, and a record still open (the document they refer to is going).
  void clear();
  std::size_t step_count() const { return steps_.size(); }
  // Steps done since the history was last marked (negative: undone past the mark);
  // the editor marks it when it saves, so 0 means "as saved".
  long changes_since_mark() const { return static_cast<long>(done_) - mark_; }
  void mark() { mark_ = static_cast<long>(done_); }
  bool recording() const { return depth_ > 0; }

 private:
  struct EntryC {
    // A snapshot (its origin is the object it restores), or an added or removed object.
    RestorableC* object = nullptr;
    int kind = 0;  // 0 snapshot, UNDO_REMOVED, UNDO_ADDED
  };
  struct StepC {
    std::string name;
    std::vector<EntryC> entries;
  };
  static void apply(EntryC& entry);
  // Releases what the step owns: its snapshots and, when done, what it removed, else
  // what it added.
  static void release_step(StepC& step, bool done);
  void drop_undone();

  std::vector<StepC> steps_;
  std::size_t done_ = 0;  // steps_[0 .. done_) are done
  long mark_ = 0;
  int depth_ = 0;
  StepC open_;
};

// Records one change of object as a step of undo: installs undo on object (taking its
// snapshot), runs change, puts the object's earlier recorder back.
template <typename Change>
void record_change(EditUndoC& undo, RestorableC* object, const char* name, Change&& change) {
  undo.begin_record(name);
  UndoRecorderC* previous = object->begin_change(&undo);
  change();
  object->set_undo(previous);
  undo.end_record();
}
