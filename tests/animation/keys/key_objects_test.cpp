// Key objects handed out by a controller whose keys live in its key table: a pointer a
// caller holds keeps reading and writing its own key through adding, deleting and
// sorting; a key taken out keeps its fields; snapshots of a controller that never made
// a key object give back the keys and the very objects on restore.
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "tests/animation/keys/chunk_buffer.h"

namespace {

class RecordingUndo : public UndoRecorderC {
 public:
  ~RecordingUndo() override {
    for (RestorableC* snapshot : snapshots) {
      snapshot->release();
    }
    for (const auto& [object, kind] : objects) {
      if (kind == UNDO_REMOVED && !back_in_controller(object)) {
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
  // A removed key that a restore put back belongs to its controller again.
  bool back_in_controller(RestorableC* object) const {
    for (RestorableC* returned : restored) {
      if (returned == object) {
        return true;
      }
    }
    return false;
  }

  std::vector<RestorableC*> snapshots;
  std::vector<std::pair<RestorableC*, int>> objects;
  std::vector<RestorableC*> restored;
};

float value_at(ControllerC& controller, i32 time) {
  float value = 0.0f;
  controller.get_float(&value, time);
  return value;
}

ValueKeyC* value_key(KeyC* key) { return dynamic_cast<ValueKeyC*>(key); }

// A float track read from a document, so that no key object exists yet: keys at 0, 100,
// 200 and 300 with values 0, 10, 20 and 30, linear.
ModulePtr<ControllerC> loaded_track() {
  ModulePtr<ControllerC> source(ControllerC::create_new(CONTROLLER_FLOAT));
  for (int i = 0; i < 4; ++i) {
    const float value = 10.0f * i;
    auto* key = value_key(source->add_key(100 * i));
    key->set_value(&value);
    key->set_flags(KEY_LINEAR);
  }
  BufferChunkSaver saver;
  EXPECT_EQ(source->save(&saver), CHUNK_OK);
  BufferChunkLoader loader(saver.bytes());
  ModulePtr<ControllerC> loaded(ControllerC::create_new(CONTROLLER_FLOAT));
  EXPECT_EQ(loaded->load(&loader), CHUNK_OK);
  return loaded;
}

TEST(KeyObjects, AHeldKeyFollowsItsKeyThroughAddDeleteAndSort) {
  auto controller = loaded_track();
  KeyC* held = controller->get_key_at_time(200);
  ASSERT_NE(held, nullptr);
  EXPECT_EQ(controller->get_key(2), held) << "one object per key";

  controller->add_key(50);  // before it: its index moves to 3
  EXPECT_EQ(controller->get_key(3), held);
  controller->delete_key(0);  // its index moves back to 2
  EXPECT_EQ(controller->get_key(2), held);
  EXPECT_EQ(held->get_time(), 200);

  // Moved with its own set_time, it counts at once.
  held->set_time(250);
  const float forty = 40.0f;
  value_key(held)->set_value(&forty);
  EXPECT_FLOAT_EQ(value_at(*controller, 250), 40.0f);
  EXPECT_FLOAT_EQ(value_at(*controller, 275), 35.0f);
  // Moved past the last key, it is the last key once sorted.
  held->set_time(400);
  controller->sort_keys();
  EXPECT_EQ(controller->get_key(controller->get_key_count() - 1), held);
  EXPECT_EQ(controller->get_key(2)->get_time(), 300);
  EXPECT_EQ(controller->get_end_time(), 400);
  held->set_flags(KEY_HOLD);
  EXPECT_FLOAT_EQ(value_at(*controller, 350), 35.0f);

  // Every other operation that reorders the table keeps it too.
  controller->add_key(500);
  controller->update_tangents();
  EXPECT_EQ(controller->get_key_at_time(400), held);
  EXPECT_EQ(held->get_flags(), KEY_HOLD);
}

TEST(KeyObjects, ARemovedKeyKeepsItsFields) {
  auto controller = loaded_track();
  RecordingUndo undo;
  controller->set_undo(&undo);
  controller->delete_key(1);  // never asked for before: made for the recorder
  controller->set_undo(nullptr);
  ASSERT_FALSE(undo.objects.empty());
  auto* removed = value_key(static_cast<KeyC*>(undo.objects.back().first));
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(undo.objects.back().second, UNDO_REMOVED);
  EXPECT_EQ(removed->get_time(), 100);
  float value = 0.0f;
  removed->get_value(&value);
  EXPECT_EQ(value, 10.0f);
  EXPECT_EQ(removed->get_flags(), KEY_LINEAR);

  // It is on its own now: writing to it leaves the controller alone.
  const float changed = -5.0f;
  removed->set_value(&changed);
  removed->set_time(250);
  ASSERT_EQ(controller->get_key_count(), 3);
  EXPECT_FLOAT_EQ(value_at(*controller, 100), 10.0f);
  EXPECT_EQ(controller->get_key_at_time(250), nullptr);
}

TEST(KeyObjects, AKeyReleasedByItsHolderIsMadeAgainOnRequest) {
  auto controller = loaded_track();
  KeyC* key = controller->get_key(1);
  key->release();  // a caller's mistake; the key's fields stay in the controller
  KeyC* again = controller->get_key(1);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->get_time(), 100);
  controller->delete_key(1);
  EXPECT_EQ(controller->get_key_count(), 3);
}

TEST(KeyObjects, SnapshotRestoresTheKeysAndTheirObjects) {
  auto controller = loaded_track();
  RecordingUndo undo;
  // The host takes the controller's snapshot before an edit.
  controller->begin_change(&undo);
  controller->set_undo(&undo);
  ASSERT_EQ(undo.snapshots.size(), 1u);
  auto* snapshot = dynamic_cast<ControllerC*>(undo.snapshots[0]);
  ASSERT_NE(snapshot, nullptr);
  KeyC* second = controller->get_key(1);
  EXPECT_EQ(snapshot->get_key(1), second) << "the snapshot shares the key objects";

  const float changed = 99.0f;
  value_key(second)->set_value(&changed);
  KeyC* added = controller->add_key(150);
  controller->delete_key(0);
  controller->set_undo(nullptr);
  KeyC* first = nullptr;
  for (const auto& [object, kind] : undo.objects) {
    if (kind == UNDO_REMOVED) {
      first = static_cast<KeyC*>(object);
    }
  }
  ASSERT_NE(first, nullptr);

  controller->restore(snapshot);
  undo.restored.push_back(first);
  ASSERT_EQ(controller->get_key_count(), 4);
  EXPECT_EQ(controller->get_key(0), first);
  EXPECT_EQ(controller->get_key(1), second);
  EXPECT_EQ(controller->get_key_at_time(150), nullptr);
  for (i32 time = -50; time <= 350; time += 25) {
    EXPECT_FLOAT_EQ(value_at(*controller, time), time < 0 ? 0.0f : time > 300 ? 30.0f : time / 10.0f)
        << time;
  }
  // The objects given back are the controller's keys again, for reading and writing.
  const float five = 5.0f;
  value_key(first)->set_value(&five);
  EXPECT_FLOAT_EQ(value_at(*controller, 0), 5.0f);
  // The added key left the controller with the fields it had.
  EXPECT_EQ(added->get_time(), 150);
  added->release();
}

TEST(KeyObjects, KeysKeepTheirChannelCountWhenTheTypeChanges) {
  auto controller = loaded_track();
  KeyC* key = controller->get_key(3);
  controller->set_type(CONTROLLER_COLOR);
  ASSERT_EQ(controller->get_channel_count(), 4);
  float value[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  controller->get_value(value, 300);
  EXPECT_EQ(value[0], 30.0f);
  EXPECT_EQ(value[1], 0.0f);
  EXPECT_EQ(value[3], 0.0f);
  float read[4] = {-1.0f, -1.0f, -1.0f, -1.0f};
  value_key(key)->get_value(read);
  EXPECT_EQ(read[0], 30.0f);
  EXPECT_EQ(read[1], -1.0f) << "a one-channel key writes one float";
  // A new key has the new channel count.
  auto* added = value_key(controller->add_key(400));
  float four[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  added->set_value(four);
  controller->get_value(value, 400);
  EXPECT_EQ(value[3], 4.0f);
}

}  // namespace
