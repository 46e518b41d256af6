// An undo recorder for tests of editing operations: it keeps what it is handed and, like
// an editing host's recorder, owns snapshots and removed objects.
#pragma once

#include <utility>
#include <vector>

#include "animation/object/module_object.h"

class RecordingUndoC : public UndoRecorderC {
 public:
  ~RecordingUndoC() override {
    for (RestorableC* snapshot : snapshots) {
      snapshot->release();
    }
    for (const auto& [object, kind] : handed) {
      if (kind == UNDO_REMOVED) {
        object->release();
      }
    }
  }
  void begin_record(const char*) override {}
  void end_record() override {}
  void take_snapshot(RestorableC* snapshot) override { snapshots.push_back(snapshot); }
  void take_added_or_removed(RestorableC* object, int kind) override {
    handed.emplace_back(object, kind);
  }

  std::vector<RestorableC*> snapshots;
  std::vector<std::pair<RestorableC*, int>> handed;
};
