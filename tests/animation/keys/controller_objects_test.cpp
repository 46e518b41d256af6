/*
 * These tests check who owns keys when controllers are duplicated, snapshotted, restored and
 * edited under an undo recorder. A duplicate gets keys of its own, while a snapshot points to the
 * same keys as its controller and does not release them. With a recorder attached, an edit reports
 * the keys it adds, removes or changes, and a removed key then belongs to the recorder. The
 * recorder is detached before it goes out of scope, since it is declared after the controller and
 * so destroyed first. Further tests cover key copies, flag operations and appending keys in bulk.
 */
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"

namespace {

// Keeps what the library hands over and releases it like an editing host would.
class RecordingUndo : public UndoRecorderC {
 public:
  // Snapshots and removed objects have no other owner, so they are released here. Added objects
  // are still held by the controller or segment, and releasing them too would free them twice.
  ~RecordingUndo() override {
    for (RestorableC* snapshot : snapshots) {
      snapshot->release();
    }
    for (const auto& [object, kind] : objects) {
      if (kind == UNDO_REMOVED) {
        object->release();
      }
    }
  }
  void begin_record(const char*) override {}
  void end_record() override {}
  void take_snapshot(RestorableC* snapshot) override { snapshots.push_back(snapshot); }
  void take_added_or_removed(RestorableC* object, int kind) override {
    objects.emplace_back(object, kind);
  }

  std::vector<RestorableC*> snapshots;
  // Objects in the order they were reported, so back() is the latest add or remove.
  std::vector<std::pair<RestorableC*, int>> objects;
};

// Gives values 0, 1 and 4 at times 0, 10 and 20. The keys keep the smooth flags of the float type,
// so the tangents count and are computed once all values are set.
ModulePtr<ControllerC> three_keys() {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FLOAT));
  controller->set_before_mode(RANGE_REPEAT);
  controller->set_after_mode(RANGE_LOOP);
  for (int i = 0; i < 3; ++i) {
    auto* key = dynamic_cast<ValueKeyC*>(controller->add_key(i * 10));
    const float value = i * i * 1.0f;
    key->set_value(&value);
  }
  controller->update_tangents();
  return controller;
}

TEST(ControllerObjects, DuplicateOwnsEqualKeys) {
  auto source = three_keys();
  ModulePtr<RestorableC> duplicate(source->duplicate());
  auto* copy = dynamic_cast<ControllerC*>(duplicate.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_type(), CONTROLLER_FLOAT);
  EXPECT_EQ(copy->get_channel_count(), 1);
  EXPECT_EQ(copy->get_before_mode(), RANGE_REPEAT);
  EXPECT_EQ(copy->get_after_mode(), RANGE_LOOP);
  ASSERT_EQ(copy->get_key_count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NE(copy->get_key(i), source->get_key(i));
    EXPECT_EQ(copy->get_key(i)->get_time(), source->get_key(i)->get_time());
  }
  float a = 0.0f;
  float b = 0.0f;
  // Time 17 lies between keys, so equal results need equal values and tangents, not just equal
  // times.
  source->get_float(&a, 17);
  copy->get_float(&b, 17);
  EXPECT_EQ(a, b);
  // The source must still evaluate the same after the duplicate has released its keys, which would
  // fail if any key were shared.
  duplicate.reset();
  source->get_float(&b, 17);
  EXPECT_EQ(a, b);
}

TEST(ControllerObjects, SnapshotSharesKeysAndRestoresTheOldList) {
  auto controller = three_keys();
  ModulePtr<RestorableC> snapshot(controller->make_snapshot());
  auto* shared = dynamic_cast<ControllerC*>(snapshot.get());
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(shared->get_origin(), controller.get());
  // The same pointer, not an equal key: the snapshot records the list, not the contents of the
  // keys.
  EXPECT_EQ(shared->get_key(2), controller->get_key(2));

  RecordingUndo undo;
  controller->set_undo(&undo);
  KeyC* added = controller->add_key(25);
  // Detached again before restore, so the recorder holds just what add_key reported.
  controller->set_undo(nullptr);
  ASSERT_EQ(controller->get_key_count(), 4);

  controller->restore(shared);
  EXPECT_EQ(controller->get_key_count(), 3);
  EXPECT_EQ(controller->get_channel_count(), 1);
  float value = 0.0f;
  // Time 10 is exactly on a key, so the result is that key's value whatever its tangents are.
  controller->get_float(&value, 10);
  EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(controller->get_key_at_time(25), nullptr);
  snapshot.reset();  // the snapshot never releases what it shares
  EXPECT_EQ(controller->get_key(2)->get_time(), 20);
  added->release();  // the undo history would own the key it was handed as added
}

TEST(ControllerObjects, UndoRecorderSeesAddedRemovedAndChangedKeys) {
  auto controller = three_keys();
  RecordingUndo undo;
  controller->set_undo(&undo);
  KeyC* added = controller->add_key(5);
  ASSERT_FALSE(undo.objects.empty());
  EXPECT_EQ(undo.objects.back(), std::make_pair(static_cast<RestorableC*>(added), UNDO_ADDED));
  // add_key recomputed the tangents: one snapshot per key, recorded before the change.
  EXPECT_EQ(undo.snapshots.size(), 4u);
  for (RestorableC* snapshot : undo.snapshots) {
    EXPECT_NE(snapshot->get_origin(), nullptr);
  }
  for (int i = 0; i < controller->get_key_count(); ++i) {
    EXPECT_EQ(controller->get_key(i)->get_undo(), nullptr) << "previous recorder put back";
  }

  // The pointer is taken before the delete, as the controller no longer lists the key afterwards.
  // The key stays alive because the recorder now owns it and releases it at the end.
  KeyC* removed = controller->get_key(1);
  controller->delete_key(1);
  EXPECT_EQ(undo.objects.back(), std::make_pair(static_cast<RestorableC*>(removed), UNDO_REMOVED));
  EXPECT_EQ(controller->get_key_count(), 3);
  controller->set_undo(nullptr);
}

TEST(ControllerObjects, TimeSegmentRecordsMarkChanges) {
  ModulePtr<TimeSegmentC> segment(TimeSegmentC::create_new());
  RecordingUndo undo;
  segment->set_undo(&undo);
  KeyC* mark = segment->add_key(10);
  EXPECT_EQ(undo.objects.back(), std::make_pair(static_cast<RestorableC*>(mark), UNDO_ADDED));
  // Moving a mark changes an existing object, so it is recorded as a snapshot of that mark. The
  // total of 1 also shows that adding the mark took no snapshot.
  segment->set_key_time(0, 30);
  ASSERT_EQ(undo.snapshots.size(), 1u);
  EXPECT_EQ(undo.snapshots[0]->get_origin(), mark);
  EXPECT_EQ(mark->get_undo(), nullptr);
  segment->delete_key(0);
  EXPECT_EQ(undo.objects.back(), std::make_pair(static_cast<RestorableC*>(mark), UNDO_REMOVED));
  segment->set_undo(nullptr);
}

TEST(ControllerObjects, KeyCopiesCarryTheirFields) {
  ModulePtr<ValueKeyC> key(ValueKeyC::create_new(3));
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->get_flags(), KEY_LINEAR);
  const float value[3] = {1, 2, 3};
  const float in[3] = {4, 5, 6};
  key->set_value(value);
  key->set_in_tangent(in);
  key->set_time(42);
  key->set_bias(0.5f);
  ModulePtr<RestorableC> copy(key->duplicate());
  auto* same = dynamic_cast<ValueKeyC*>(copy.get());
  ASSERT_NE(same, nullptr);
  float out[3] = {};
  same->get_in_tangent(out);
  EXPECT_EQ(out[2], 6.0f);
  same->get_value(out);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(same->get_time(), 42);
  EXPECT_EQ(same->get_bias(), 0.5f);
  // Channel counts above the supported range or below zero give null instead of a key.
  EXPECT_EQ(ValueKeyC::create_new(5), nullptr);
  EXPECT_EQ(ValueKeyC::create_new(-1), nullptr);

  // The flags go from smooth to smooth and hold, then the toggle clears smooth and sets editor,
  // and removing hold leaves editor alone.
  key->set_flags(KEY_SMOOTH);
  key->add_flags(KEY_HOLD);
  key->toggle_flags(KEY_SMOOTH | KEY_EDITOR);
  key->remove_flags(KEY_HOLD);
  EXPECT_EQ(key->get_flags(), KEY_EDITOR);
}

}  // namespace

// Keys appended out of order and then sorted evaluate as keys added one by one.
TEST(ControllerObjects, AppendedKeysMatchAddedKeysOnceSorted) {
  struct Key {
    i32 time;
    float value;
  };
  // Out of time order on purpose, so that add_key has to insert at the front and in the middle.
  const Key keys[] = {{300, 2.0f}, {0, 1.0f}, {100, 5.0f}, {200, -1.0f}};
  ModulePtr<ControllerC> added(ControllerC::create_new(CONTROLLER_FLOAT));
  ModulePtr<ControllerC> appended(ControllerC::create_new(CONTROLLER_FLOAT));
  for (const Key& key : keys) {
    static_cast<ValueKeyC*>(added->add_key(key.time))->set_value(&key.value);
    // Puts the key at the end without regard to its time, so the list is unsorted until sort_keys
    // runs.
    ValueKeyC* value_key = appended->append_value_key(key.time);
    ASSERT_NE(value_key, nullptr);
    EXPECT_EQ(value_key->get_flags(), KEY_SMOOTH);
    value_key->set_value(&key.value);
  }
  added->update_tangents();
  // Has to come before update_tangents, which takes the neighbours in the list as the neighbours
  // in time.
  appended->sort_keys();
  appended->update_tangents();
  // Covers times before, on, between and after the keys, in steps that hit each key.
  for (i32 t = -50; t <= 350; t += 25) {
    float a = 0.0f;
    float b = 0.0f;
    added->get_float(&a, t);
    appended->get_float(&b, t);
    EXPECT_FLOAT_EQ(a, b) << t;
  }
  // Integers hold; files take no value keys.
  ModulePtr<ControllerC> whole(ControllerC::create_new(CONTROLLER_INT));
  EXPECT_EQ(whole->append_value_key(0)->get_flags(), KEY_HOLD);
  ModulePtr<ControllerC> files(ControllerC::create_new(CONTROLLER_FILE));
  EXPECT_EQ(files->append_value_key(0), nullptr);
  EXPECT_EQ(files->get_key_count(), 0);
}
