/*
 * Checks which key of a file controller answers for a given time, and how get_file turns that time
 * into a local time in the key's file. The fixture's add places a key and fills in its settings;
 * get_file then hands back a handle, compared by pointer, and a whole-number local time. The tests
 * also cover wrapping outside the keys, an empty controller and what a new key takes over.
 */
#include <gtest/gtest.h>

#include "animation/files/file_handle.h"
#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"

namespace {

class FileControllerTest : public ::testing::Test {
 protected:
  // The fields are set after add_key has placed the key, so they replace the file and scale a new
  // key takes from the key in force.
  FileKeyC* add(ControllerC& controller, i32 time, FileHandleC* file, i32 offset, float scale) {
    auto* key = dynamic_cast<FileKeyC*>(controller.add_key(time));
    EXPECT_NE(key, nullptr);
    key->set_file(file);
    key->set_time_offset(offset);
    key->set_time_scale(scale);
    return key;
  }

  ModulePtr<FileHandleC> a_{FileHandleC::create_new(nullptr, 0)};
  ModulePtr<FileHandleC> b_{FileHandleC::create_new(nullptr, 0)};
};

struct FileCase {
  const char* what;
  i32 before;
  i32 after;
  i32 time;
  int file;  // 0 none, 1 a, 2 b
  i32 local_time;
};

TEST_F(FileControllerTest, OneKeyAppliesEverywhere) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
  add(*controller, 100, a_.get(), 10, 2.0f);
  FileHandleC* file = nullptr;
  i32 local = 0;
  controller->get_file(&file, &local, 250);
  EXPECT_EQ(file, a_.get());
  EXPECT_EQ(local, 320);  // (250 - 100 + 10) * 2
  controller->get_file(&file, &local, 50);
  EXPECT_EQ(local, -80);
}

TEST_F(FileControllerTest, KeyTimeSetOnTheKeyCountsAtOnce) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
  add(*controller, 0, a_.get(), 0, 1.0f);
  FileKeyC* moved = add(*controller, 100, b_.get(), 0, 1.0f);
  add(*controller, 200, a_.get(), 0, 1.0f);
  // The keys now stand at 0, 150 and 200, still in order, so no sort_keys call is needed. At 170
  // the moved key gives 170 - 150 = 20.
  moved->set_time(150);
  FileHandleC* file = nullptr;
  i32 local = 0;
  controller->get_file(&file, &local, 120);
  EXPECT_EQ(file, a_.get());
  EXPECT_EQ(local, 120);
  controller->get_file(&file, &local, 170);
  EXPECT_EQ(file, b_.get());
  EXPECT_EQ(local, 20);
}

TEST_F(FileControllerTest, ChoosesTheKeyInForceAndItsLocalTime) {
  // Key a stands at 0, key b at 100. At 150 with hold, b gives (150 - 100 + 5) * 0.5 = 27.5, cut
  // to 27. In the wrapping rows the time is first brought back into the span of 100: 150 becomes
  // 50, 260 becomes 60, -30 becomes 70 and 100 itself becomes 0, so a answers.
  const FileCase cases[] = {
      {"inside the first segment", RANGE_HOLD, RANGE_HOLD, 50, 1, 50},
      {"on the second key", RANGE_HOLD, RANGE_HOLD, 100, 2, 2},
      {"after the second key: offset 5, scale 0.5", RANGE_HOLD, RANGE_HOLD, 150, 2, 27},
      {"before, hold: the first key, negative local time", RANGE_HOLD, RANGE_HOLD, -10, 1, -10},
      {"after, repeat wraps into the first segment", RANGE_HOLD, RANGE_REPEAT, 150, 1, 50},
      {"after, repeat at the last key starts over", RANGE_HOLD, RANGE_REPEAT, 100, 1, 0},
      {"after, loop", RANGE_HOLD, RANGE_LOOP, 260, 1, 60},
      {"before, repeat", RANGE_REPEAT, RANGE_HOLD, -30, 1, 70},
  };
  for (const FileCase& c : cases) {
    ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
    controller->set_before_mode(c.before);
    controller->set_after_mode(c.after);
    add(*controller, 0, a_.get(), 0, 1.0f);
    add(*controller, 100, b_.get(), 5, 0.5f);
    FileHandleC* file = nullptr;
    // No row expects -1, so a local time that get_file left unwritten would fail.
    i32 local = -1;
    controller->get_file(&file, &local, c.time);
    FileHandleC* expected[] = {nullptr, a_.get(), b_.get()};
    EXPECT_EQ(file, expected[c.file]) << c.what;
    EXPECT_EQ(local, c.local_time) << c.what;
  }
}

// Rounding down would turn -1.5 into -2, and rounding to nearest would turn 1.5 into 2.
TEST_F(FileControllerTest, LocalTimeTruncatesTowardZero) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
  add(*controller, 10, a_.get(), 0, 0.5f);
  FileHandleC* file = nullptr;
  i32 local = 0;
  controller->get_file(&file, &local, 7);  // -3 * 0.5
  EXPECT_EQ(local, -1);
  controller->get_file(&file, &local, 13);  // 3 * 0.5
  EXPECT_EQ(local, 1);
}

TEST_F(FileControllerTest, WrapWithBothEndKeysAtOneTimeHoldsThem) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
  controller->set_before_mode(RANGE_REPEAT);
  controller->set_after_mode(RANGE_LOOP);
  // Two keys at one time span nothing, so there is no period to wrap by and both modes act as
  // hold: the first key answers before them, the last one after them.
  add(*controller, 50, a_.get(), 0, 1.0f);
  add(*controller, 50, b_.get(), 0, 1.0f);
  FileHandleC* file = nullptr;
  i32 local = 0;
  controller->get_file(&file, &local, 20);
  EXPECT_EQ(file, a_.get());
  EXPECT_EQ(local, -30);
  controller->get_file(&file, &local, 90);
  EXPECT_EQ(file, b_.get());
  EXPECT_EQ(local, 40);
}

TEST_F(FileControllerTest, EmptyControllerHasNoFile) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
  // Both outputs start with other values, to show that get_file overwrites them even without keys.
  FileHandleC* file = a_.get();
  i32 local = 5;
  controller->get_file(&file, &local, 10);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(local, 0);
}

TEST_F(FileControllerTest, NewKeyContinuesTheFileInForce) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_FILE));
  KeyC* first = controller->add_key(0);
  auto* first_file = dynamic_cast<FileKeyC*>(first);
  ASSERT_NE(first_file, nullptr);
  EXPECT_EQ(first->get_flags(), KEY_FILE);
  EXPECT_EQ(first_file->get_file(), nullptr);
  EXPECT_EQ(first_file->get_time_scale(), 1.0f);
  add(*controller, 100, b_.get(), 7, 3.0f);
  first_file->set_file(a_.get());
  first_file->set_time_scale(0.25f);

  struct {
    i32 time;
    FileHandleC* file;
    float scale;
  } const cases[] = {{-5, a_.get(), 0.25f}, {50, a_.get(), 0.25f}, {100, b_.get(), 3.0f},
                     {500, b_.get(), 3.0f}};
  // A new key takes file and scale from the key in force, but not its offset: at 100 it gets b and
  // 3, with offset 0 instead of 7. At -5 nothing comes earlier, so the first key serves.
  for (const auto& c : cases) {
    auto* key = dynamic_cast<FileKeyC*>(controller->add_key(c.time));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->get_file(), c.file) << c.time;
    EXPECT_EQ(key->get_time_scale(), c.scale) << c.time;
    EXPECT_EQ(key->get_time_offset(), 0) << c.time;
  }
}

}  // namespace
