// An undo recorder for tests of editing operations: it keeps every snapshot and every
// added or removed object it is handed and, like an editing host's recorder, releases
// what it owns (snapshots and removed objects) at the end.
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
    for (const auto& [object, kind] : added_or_removed) {
      if (kind == UNDO_REMOVED) {
        object->release();
      }
    }
  }
  void begin_record(const char*) override {}
  void end_record() override {}
  void take_snapshot(RestorableC* snapshot) override { snapshots.push_back(snapshot); }
  void take_added_or_removed(RestorableC* object, int kind) override {
    added_or_removed.emplace_back(object, kind);
  }

  // Snapshots whose origin is object.
  int snapshots_of(RestorableC* object) const {
    int count = 0;
    for (RestorableC* snapshot : snapshots) {
      count += snapshot->get_origin() == object ? 1 : 0;
    }
    return count;
  }
  int count_kind(int kind) const {
    int count = 0;
    for (const auto& entry : added_or_removed) {
      count += entry.second == kind ? 1 : 0;
    }
    return count;
  }

  std::vector<RestorableC*> snapshots;
  std::vector<std::pair<RestorableC*, int>> added_or_removed;
};
