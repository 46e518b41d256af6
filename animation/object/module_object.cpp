/*
 * Ends objects and provides the duplicate, snapshot and undo steps that derived classes share. An
 * edit calls begin_change before it alters anything, keeps the returned recorder, and puts it back
 * through set_undo.
 */
#include "animation/object/module_object.h"

void ModuleObjectC::release() { delete this; }

void ModuleObjectC::set_alive(bool alive) { alive_ = alive; }

bool ModuleObjectC::get_alive() { return alive_; }

RestorableC* RestorableC::duplicate() {
  // Created without an origin, so the result counts as an ordinary object, not as restore data.
  RestorableC* object = create();
  if (object != nullptr) {
    object->copy(this);
  }
  return object;
}

RestorableC* RestorableC::make_snapshot() {
  RestorableC* snapshot = create(this);
  if (snapshot != nullptr) {
    snapshot->restore(this);
  }
  return snapshot;
}

RestorableC* RestorableC::get_origin() { return origin_; }

UndoRecorderC* RestorableC::begin_change(UndoRecorderC* undo) {
  UndoRecorderC* previous = undo_;
  undo_ = undo;
  if (undo != nullptr) {
    // A snapshot that could not be made is not recorded: recorders expect objects.
    if (RestorableC* snapshot = make_snapshot()) {
      undo->take_snapshot(snapshot);
    }
  }
  return previous;
}

void RestorableC::set_undo(UndoRecorderC* undo) { undo_ = undo; }

UndoRecorderC* RestorableC::get_undo() { return undo_; }
