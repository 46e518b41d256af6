/*
 * Tests how restorable objects are created, duplicated, snapshotted, recorded for undo and
 * released. A parameter-like object holds a controller through SubObject: duplicating copies that
 * controller, while a snapshot shares it and must leave it alive. Static counters track living
 * instances, and the fixture requires both to be zero once its object is released, so a leak or
 * double release fails whichever test caused it. The undo tests pass recorders to begin_change and
 * change_child, then look at which recorder received a snapshot and which one is installed
 * afterwards.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "animation/object/module_object.h"
#include "animation/object/sub_object.h"

namespace {

// A controller-like sub-object: counts the instances alive so tests can see what a
// copy, a snapshot or a release created and destroyed.
class TestControllerC : public RestorableC {
 public:
  // Shared by all instances and tests in the process, so SetUp has to reset it.
  static inline int live = 0;

  TestControllerC() { ++live; }
  explicit TestControllerC(RestorableC* origin) : RestorableC(origin) { ++live; }

  RestorableC* create() override { return new TestControllerC; }
  RestorableC* create(RestorableC* origin) override { return new TestControllerC(origin); }
  // The cast is unchecked: source must really be a TestControllerC. The vector is copied by value,
  // so later edits on one side do not reach the other.
  void copy(RestorableC* source) override { keys = static_cast<TestControllerC*>(source)->keys; }
  void restore(RestorableC* source) override {
    keys = static_cast<TestControllerC*>(source)->keys;
  }
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }

  std::vector<int> keys;

 protected:
  // Protected, so tests cannot delete an instance or place one on the stack; they have to end it
  // through release().
  ~TestControllerC() override { --live; }
};

// A parameter-like object: owns a controller made by its default constructor; one
// made with an origin owns nothing and shares the controller it is restored from.
class TestParamC : public RestorableC {
 public:
  static inline int live = 0;
  static inline int releases = 0;
  // Stays set until changed, so SetUp clears it to keep one test's failure mode out of the next.
  static inline bool refuse_create = false;  // create(origin) fails as if out of memory

  // This initialiser replaces the default one on the member, so the object starts with its own
  // controller. The constructor below uses the default and starts with none.
  TestParamC() : controller_(*this, new TestControllerC) { ++live; }
  explicit TestParamC(RestorableC* origin) : RestorableC(origin) { ++live; }

  RestorableC* create() override { return new TestParamC; }
  RestorableC* create(RestorableC* origin) override {
    return refuse_create ? nullptr : new TestParamC(origin);
  }
  void release() override {
    // Counted before the base call, because that call can end the object.
    ++releases;
    RestorableC::release();
  }
  void copy(RestorableC* source) override {
    auto* param = static_cast<TestParamC*>(source);
    value = param->value;
    // Gives this object a separate controller with equal contents, so a duplicate and its source
    // can be edited and released independently.
    controller_.copy_from(param->controller_);
  }
  void restore(RestorableC* source) override {
    auto* param = static_cast<TestParamC*>(source);
    value = param->value;
    // Takes the same controller pointer without making a new one. Releasing a snapshot therefore
    // leaves the controller to the object that owns it.
    controller_.share(param->controller_);
  }
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }

  TestControllerC* controller() const { return controller_.get(); }
  float value = 0.0f;

 protected:
  // A snapshot shares its origin's controller and leaves it alone.
  ~TestParamC() override { --live; }

 private:
  SubObject<TestControllerC> controller_{*this};
};

// Keeps what the library hands over, the way an editing host would.
class RecordingUndoC : public UndoRecorderC {
 public:
  void begin_record(const char*) override {}
  void end_record() override {}
  // Wrapping the raw pointer takes ownership: the snapshot is released when the recorder goes out
  // of scope. In these tests that happens before TearDown releases param_, whose controller the
  // snapshot shares.
  void take_snapshot(RestorableC* snapshot) override { snapshots.emplace_back(snapshot); }
  void take_added_or_removed(RestorableC* object, int kind) override {
    added_or_removed.emplace_back(ModulePtr<RestorableC>(object), kind);
  }

  std::vector<ModulePtr<RestorableC>> snapshots;
  std::vector<std::pair<ModulePtr<RestorableC>, int>> added_or_removed;
};

class ModuleObjectTest : public ::testing::Test {
 protected:
  // Counters are cleared before param_ is made, so each test starts with one living parameter and
  // one living controller.
  void SetUp() override {
    TestControllerC::live = 0;
    TestParamC::live = 0;
    TestParamC::releases = 0;
    TestParamC::refuse_create = false;
    param_.reset(new TestParamC);
    param_->value = 2.5f;
    param_->controller()->keys = {10, 20, 30};
  }
  void TearDown() override {
    // Released by hand because the fixture's members would otherwise be destroyed only after these
    // checks. Locals of the test body are already gone by now.
    param_.reset();
    EXPECT_EQ(TestParamC::live, 0) << "a parameter leaked or was released twice";
    EXPECT_EQ(TestControllerC::live, 0) << "a controller leaked or was released twice";
  }

  ModulePtr<TestParamC> param_;
};

TEST_F(ModuleObjectTest, DuplicateIsAnIndependentEqual) {
  ModulePtr<TestParamC> copy(static_cast<TestParamC*>(param_->duplicate()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_origin(), nullptr);
  EXPECT_EQ(copy->value, 2.5f);
  EXPECT_NE(copy->controller(), param_->controller());
  EXPECT_EQ(copy->controller()->keys, param_->controller()->keys);
  // One controller for the original and one for the copy.
  EXPECT_EQ(TestControllerC::live, 2);

  // Changing the copy's list shows that the keys are separate storage, not just equal at first.
  copy->controller()->keys.push_back(40);
  EXPECT_EQ(param_->controller()->keys, (std::vector<int>{10, 20, 30}));

  copy.reset();
  EXPECT_EQ(TestControllerC::live, 1);
  EXPECT_EQ(param_->controller()->keys, (std::vector<int>{10, 20, 30}));
}

TEST_F(ModuleObjectTest, SnapshotSharesAndReleasingItKeepsTheController) {
  RestorableC* snapshot = param_->make_snapshot();
  ASSERT_NE(snapshot, nullptr);
  auto* shot = static_cast<TestParamC*>(snapshot);
  EXPECT_EQ(shot->get_origin(), param_.get());
  EXPECT_EQ(shot->controller(), param_->controller());
  EXPECT_EQ(shot->value, 2.5f);
  EXPECT_EQ(TestControllerC::live, 1) << "a snapshot must not create its own controller";

  // The raw pointer from make_snapshot belongs to the caller, who has to release it. Living
  // parameters drop from 2 to 1 while the controller count stays at 1.
  snapshot->release();
  EXPECT_EQ(TestParamC::live, 1);
  EXPECT_EQ(TestControllerC::live, 1);
  EXPECT_EQ(param_->controller()->keys, (std::vector<int>{10, 20, 30}));
}

TEST_F(ModuleObjectTest, BeginChangeWithoutRecorderRecordsNothing) {
  RecordingUndoC previous;
  param_->set_undo(&previous);
  // The return value is the recorder that was installed before, which lets a caller put it back.
  // Passing null still replaces it, so the old recorder sees nothing of the change.
  EXPECT_EQ(param_->begin_change(nullptr), &previous);
  EXPECT_EQ(param_->get_undo(), nullptr);
  EXPECT_TRUE(previous.snapshots.empty());
  EXPECT_EQ(TestParamC::live, 1) << "no snapshot may be made";
}

TEST_F(ModuleObjectTest, BeginChangeHandsOneSnapshotOfTheObject) {
  RecordingUndoC previous, undo;
  param_->set_undo(&previous);
  EXPECT_EQ(param_->begin_change(&undo), &previous);
  EXPECT_EQ(param_->get_undo(), &undo);
  ASSERT_EQ(undo.snapshots.size(), 1u);
  EXPECT_TRUE(previous.snapshots.empty());
  auto* shot = static_cast<TestParamC*>(undo.snapshots[0].get());
  EXPECT_EQ(shot->get_origin(), param_.get());
  EXPECT_EQ(shot->controller(), param_->controller());

  // Applying the snapshot is how a host undoes the change.
  param_->value = 7.0f;
  // Restoring hands param_ the controller it already holds. The zero count in TearDown then shows
  // that it is still freed exactly once, after the snapshot has gone.
  param_->restore(shot);
  EXPECT_EQ(param_->value, 2.5f);
  EXPECT_EQ(param_->controller(), shot->controller());
}

TEST_F(ModuleObjectTest, BeginChangeSkipsASnapshotThatCannotBeMade) {
  RecordingUndoC undo;
  TestParamC::refuse_create = true;
  // Null here means that no recorder was installed before; it does not report the failed snapshot.
  // The new recorder is installed all the same.
  EXPECT_EQ(param_->begin_change(&undo), nullptr);
  EXPECT_EQ(param_->get_undo(), &undo);
  EXPECT_TRUE(undo.snapshots.empty());
}

TEST_F(ModuleObjectTest, ChangeChildRecordsUnderParentAndRestoresChildRecorder) {
  ModulePtr<TestParamC> parent(new TestParamC);
  RecordingUndoC parent_undo, child_undo;
  parent->set_undo(&parent_undo);
  param_->set_undo(&child_undo);

  // The child borrows its parent's recorder while the callback runs. The snapshot is taken before
  // the callback, so it holds 2.5 and not 9, and the child's own recorder is put back afterwards.
  change_child(parent.get(), param_.get(), [&] {
    EXPECT_EQ(param_->get_undo(), &parent_undo);
    param_->value = 9.0f;
  });

  EXPECT_EQ(param_->value, 9.0f);
  EXPECT_EQ(param_->get_undo(), &child_undo);
  EXPECT_TRUE(child_undo.snapshots.empty());
  ASSERT_EQ(parent_undo.snapshots.size(), 1u);
  auto* shot = static_cast<TestParamC*>(parent_undo.snapshots[0].get());
  EXPECT_EQ(shot->get_origin(), param_.get());
  EXPECT_EQ(shot->value, 2.5f) << "the snapshot holds the state before the change";
}

TEST_F(ModuleObjectTest, ChangeChildWithoutParentRecorderOnlyChanges) {
  ModulePtr<TestParamC> parent(new TestParamC);
  RecordingUndoC child_undo;
  param_->set_undo(&child_undo);
  // Taken after the parent is made, so the comparison below would catch a snapshot that stays
  // alive.
  const int params_before = TestParamC::live;

  // With no recorder on the parent the callback still runs, and the child's own recorder is not
  // used in its place.
  change_child(parent.get(), param_.get(), [&] { param_->value = 1.0f; });

  EXPECT_EQ(param_->value, 1.0f);
  EXPECT_EQ(param_->get_undo(), &child_undo);
  EXPECT_TRUE(child_undo.snapshots.empty());
  EXPECT_EQ(TestParamC::live, params_before);
}

TEST_F(ModuleObjectTest, NewObjectsAreAlive) {
  ModulePtr<RestorableC> made(param_->create());
  ModulePtr<RestorableC> with_origin(param_->create(param_.get()));
  ModulePtr<RestorableC> duplicate(param_->duplicate());
  ModulePtr<RestorableC> snapshot(param_->make_snapshot());
  // The casts give the braced list a single element type, which the loop needs to deduce it.
  for (RestorableC* object : {static_cast<RestorableC*>(param_.get()), made.get(),
                              with_origin.get(), duplicate.get(), snapshot.get()}) {
    EXPECT_TRUE(object->get_alive());
  }
  EXPECT_EQ(static_cast<TestParamC*>(with_origin.get())->controller(), nullptr)
      << "an object made with an origin owns no sub-objects";
  // Clearing the flag does not end the object: it can still be read and set alive again.
  param_->set_alive(false);
  EXPECT_FALSE(param_->get_alive());
  param_->set_alive(true);
  EXPECT_TRUE(param_->get_alive());
}

TEST_F(ModuleObjectTest, ModulePtrEndsObjectsThroughRelease) {
  {
    ModulePtr<TestParamC> owned(new TestParamC);
    EXPECT_EQ(TestParamC::live, 2);
  }
  EXPECT_EQ(TestParamC::releases, 1);
  EXPECT_EQ(TestParamC::live, 1);

  ModulePtr<TestParamC> empty;
  // Resetting an empty pointer calls no release, so the count stays at 1.
  empty.reset();
  EXPECT_EQ(TestParamC::releases, 1);

  // Held through a base type, the object still ends in TestParamC's override because release is
  // virtual, so the count rises to 2. Its duplicated controller goes with it, leaving only
  // param_'s.
  ModulePtr<ModuleObjectC> base(param_->duplicate());
  base.reset();
  EXPECT_EQ(TestParamC::releases, 2);
  EXPECT_EQ(TestControllerC::live, 1);
}

}  // namespace
