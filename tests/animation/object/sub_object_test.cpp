/*
 * Checks who ends a sub-object when it is held through SubObject or SubObjectList. A wrapper is
 * built with the holder it belongs to: for a holder without an origin it ends what it holds, for
 * one with an origin (restore data, such as a snapshot) it merely shares the pointers. LeafC
 * counts constructions and releases in static counters, HolderC puts both wrappers behind copy and
 * restore, and RecordingUndoC keeps what an edit hands over. The fixture zeroes the counters
 * before it makes its two holders, and after ending them expects no live leaf.
 */
#include <deque>
#include <vector>

#include <gtest/gtest.h>

#include "animation/object/module_object.h"
#include "animation/object/sub_object.h"

namespace {

// A sub-object that counts instances and releases, so each test sees exactly what was
// ended and what leaked.
class LeafC : public RestorableC {
 public:
  static inline int live = 0;
  static inline int releases = 0;

  explicit LeafC(int value = 0) : value(value) { ++live; }
  explicit LeafC(RestorableC* origin) : RestorableC(origin) { ++live; }

  RestorableC* create() override { return new LeafC; }
  RestorableC* create(RestorableC* origin) override { return new LeafC(origin); }
  void copy(RestorableC* source) override { value = static_cast<LeafC*>(source)->value; }
  void restore(RestorableC* source) override { value = static_cast<LeafC*>(source)->value; }
  // Counts the call, then lets the base class end the object; the destructor lowers live. A leaf
  // ended twice therefore shows in releases, and one not ended at all shows in live.
  void release() override {
    ++releases;
    RestorableC::release();
  }
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }

  int value = 0;
  RestorableC* holder = nullptr;  // set by the holder that adopts a duplicate

 protected:
  // Protected, so a test cannot delete a leaf directly and has to go through release(), where the
  // call is counted.
  ~LeafC() override { --live; }
};

// A holder the way an effect is written: one sub-object and a list, created by the
// ordinary constructor, none by the one that takes an origin.
class HolderC : public RestorableC {
 public:
  // Makes three leaves, valued 1, 10 and 20. The initialiser here replaces the default one of
  // leaf_, while list_ still gets its default and is filled in the body.
  HolderC() : leaf_(*this, new LeafC(1)) {
    list_.push_back(new LeafC(10));
    list_.push_back(new LeafC(20));
  }
  // The base class has its origin before leaf_ and list_ are built with *this, so both wrappers
  // belong to a holder that is already restore data, and both start empty.
  explicit HolderC(RestorableC* origin) : RestorableC(origin) {}

  RestorableC* create() override { return new HolderC; }
  RestorableC* create(RestorableC* origin) override { return new HolderC(origin); }
  // Deep copy: the leaf's value goes into the leaf this holder already has, while the list is
  // replaced by new leaves that are pointed at this holder as they are adopted.
  void copy(RestorableC* source) override {
    auto* holder = static_cast<HolderC*>(source);
    name = holder->name;
    leaf_.copy_from(holder->leaf_);
    list_.duplicate_from(holder->list_, [this](LeafC* leaf) { leaf->holder = this; });
  }
  // Takes over the source's pointers instead of its values, so no leaf is made. It serves in both
  // directions: filling a snapshot from the holder and putting the snapshot's state back.
  void restore(RestorableC* source) override {
    auto* holder = static_cast<HolderC*>(source);
    name = holder->name;
    leaf_.share(holder->leaf_);
    list_.share(holder->list_);
  }
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }

  LeafC* leaf() const { return leaf_.get(); }
  SubObjectList<LeafC>& list() { return list_; }
  // Reads through each entry without a null check, so the list must hold no gaps.
  std::vector<int> values() const {
    std::vector<int> values;
    for (LeafC* leaf : list_) {
      values.push_back(leaf->value);
    }
    return values;
  }
  int name = 0;

 protected:
  ~HolderC() override = default;

 private:
  SubObject<LeafC> leaf_{*this};
  SubObjectList<LeafC> list_{*this};
};

// Owns the snapshots and the added or removed objects it is handed, and ends them when its vectors
// are cleared or destroyed. A test that gives an object back to its holder must first release it
// here.
class RecordingUndoC : public UndoRecorderC {
 public:
  void begin_record(const char*) override {}
  void end_record() override {}
  void take_snapshot(RestorableC* snapshot) override { snapshots.emplace_back(snapshot); }
  void take_added_or_removed(RestorableC* object, int) override { others.emplace_back(object); }

  std::vector<ModulePtr<RestorableC>> snapshots;
  std::vector<ModulePtr<RestorableC>> others;
};

class SubObjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The counters are static and carry over from the previous test, so they are zeroed before the
    // two holders are made. The holders are leaves themselves, so a test body starts with live at
    // 2.
    LeafC::live = 0;
    LeafC::releases = 0;
    ordinary_.reset(new LeafC);
    restore_data_.reset(new LeafC(ordinary_.get()));
  }
  void TearDown() override {
    // Both holders count in live and would otherwise survive until the fixture's destructor, after
    // the check below.
    ordinary_.reset();
    restore_data_.reset();
    EXPECT_EQ(LeafC::live, 0) << "a sub-object leaked or was ended twice";
  }

  // Stand-ins for the two kinds of holder.
  const RestorableC& holder(bool restore_data) const {
    return restore_data ? *restore_data_ : *ordinary_;
  }

  ModulePtr<LeafC> ordinary_;
  ModulePtr<LeafC> restore_data_;
};

TEST_F(SubObjectTest, EndsWhatItHoldsOnlyWhenTheHolderIsNotRestoreData) {
  struct Case {
    const char* label;
    bool restore_data;
    int ended;
  };
  const Case cases[] = {
      {"ordinary holder owns", false, 1},
      {"restore data shares", true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    LeafC::releases = 0;
    ModulePtr<LeafC> keeper(new LeafC(5));  // ends the leaf when the holder did not
    {
      // The inner scope destroys the wrapper before the releases are counted.
      SubObject<LeafC> one(holder(c.restore_data), keeper.get());
      EXPECT_EQ(one.owned(), !c.restore_data);
    }
    EXPECT_EQ(LeafC::releases, c.ended);
    if (c.ended == 1) {
      (void)keeper.release();
    }

    std::vector<ModulePtr<LeafC>> keepers;
    {
      SubObjectList<LeafC> list(holder(c.restore_data));
      for (int i = 0; i < 3; ++i) {
        keepers.emplace_back(new LeafC(i));
        list.push_back(keepers.back().get());
      }
      list.push_back(nullptr);  // a gap is skipped
      EXPECT_EQ(list.owned(), !c.restore_data);
    }
    // The count still includes the single object above: 1 + 3 list entries = 4 for the ordinary
    // holder, with nothing added for the null entry, and 0 for restore data.
    EXPECT_EQ(LeafC::releases, c.ended * 4);
    if (c.ended == 1) {
      // The list has already ended these leaves, so the keepers must drop their pointers or they
      // would end them a second time.
      for (auto& leaf : keepers) {
        (void)leaf.release();
      }
    }
  }
}

TEST_F(SubObjectTest, ResetEndsThePreviousObjectOnlyWhenOwned) {
  for (bool restore_data : {false, true}) {
    SCOPED_TRACE(restore_data ? "shared" : "owned");
    ModulePtr<LeafC> first(new LeafC(1));
    SubObject<LeafC> one(holder(restore_data), first.get());
    // The counter runs on through both passes of the loop, so the test compares against its value
    // just before the reset.
    const int before = LeafC::releases;
    auto* second = new LeafC(2);
    one.reset(second);
    EXPECT_EQ(one.get(), second);
    EXPECT_EQ(LeafC::releases - before, restore_data ? 0 : 1);
    if (!restore_data) {
      (void)first.release();
    } else {
      ModulePtr<LeafC> end_second(second);  // restore data does not end it
    }
  }
}

TEST_F(SubObjectTest, ExchangeHandsThePreviousObjectBackUnended) {
  SubObject<LeafC> one(holder(false), new LeafC(1));
  // The returned pointer belongs to the caller now, so it goes straight into a ModulePtr.
  ModulePtr<LeafC> previous(one.exchange(new LeafC(2)));
  EXPECT_EQ(LeafC::releases, 0);
  EXPECT_EQ(previous->value, 1);
  EXPECT_EQ(one->value, 2);
}

TEST_F(SubObjectTest, CopyFromCopiesIntoTheHeldObjectAndSkipsMissingOnes) {
  SubObject<LeafC> target(holder(false), new LeafC(1));
  SubObject<LeafC> source(holder(false), new LeafC(7));
  SubObject<LeafC> empty(holder(false));
  LeafC* held = target.get();

  target.copy_from(source);
  EXPECT_EQ(target.get(), held) << "copy keeps the receiver's own object";
  EXPECT_EQ(target->value, 7);

  // An empty source leaves the target's value at 7, and an empty target stays empty: copy_from
  // makes no object on either side.
  target.copy_from(empty);
  EXPECT_EQ(target->value, 7);
  empty.copy_from(source);
  EXPECT_FALSE(empty);
}

TEST_F(SubObjectTest, DuplicateFromReplacesTheListWithAdoptedEquals) {
  SubObjectList<LeafC> source(holder(false));
  for (int value : {3, 1, 2}) {
    source.push_back(new LeafC(value));
  }
  // The gap comes last, so after it is skipped the indexes 0 to 2 still match between source and
  // target.
  source.push_back(nullptr);
  SubObjectList<LeafC> target(holder(false));
  target.push_back(new LeafC(99));

  int adopted = 0;
  target.duplicate_from(source, [&](LeafC* leaf) {
    ++adopted;
    leaf->holder = ordinary_.get();
  });

  EXPECT_EQ(LeafC::releases, 1) << "the entry held before is ended";
  EXPECT_EQ(adopted, 3);
  ASSERT_EQ(target.size(), 3u) << "gaps are not duplicated";
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(target[i], source[i]);
    EXPECT_EQ(target[i]->value, source[i]->value);
    EXPECT_EQ(target[i]->holder, ordinary_.get());
  }
}

TEST_F(SubObjectTest, CounterpartsPairEntriesUpToTheShorterList) {
  SubObjectList<LeafC, std::deque<LeafC*>> fixed(holder(false));
  for (int value : {1, 2, 3}) {
    fixed.push_back(new LeafC(value));
  }
  SubObjectList<LeafC, std::deque<LeafC*>> shorter(holder(false));
  shorter.push_back(new LeafC(10));
  shorter.push_back(new LeafC(20));

  std::vector<LeafC*> after;
  // Values 1, 2, 3 against 10, 20 give 10, 20, 3: the third entry has no counterpart and keeps its
  // value, and the callback runs for the two pairs alone.
  fixed.copy_counterparts(shorter, [&](LeafC* leaf) { after.push_back(leaf); });
  EXPECT_EQ(fixed[0]->value, 10);
  EXPECT_EQ(fixed[1]->value, 20);
  EXPECT_EQ(fixed[2]->value, 3);
  EXPECT_EQ(after, (std::vector<LeafC*>{fixed[0], fixed[1]}));
  EXPECT_NE(fixed[0], shorter[0]);

  SubObjectList<LeafC, std::deque<LeafC*>> shared(holder(true));
  // One null slot is enough to be a counterpart: it receives the first of the three entries, and
  // the other two are not appended.
  shared.push_back(nullptr);
  shared.share_counterparts(fixed);
  ASSERT_EQ(shared.size(), 1u) << "sharing counterparts keeps the list's length";
  EXPECT_EQ(shared[0], fixed[0]);
}

TEST_F(SubObjectTest, TakeHandsEntriesOverWithoutEndingThem) {
  SubObjectList<LeafC, std::deque<LeafC*>> list(holder(false));
  for (int value : {1, 2, 3}) {
    // Pushing 1, 2, 3 at the front leaves the order 3, 2, 1, so index 1 is the 2 and taking it
    // leaves 3, 1.
    list.push_front(new LeafC(value));
  }
  ModulePtr<LeafC> middle(list.take(1));
  EXPECT_EQ(middle->value, 2);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->value, 3);
  EXPECT_EQ(list[1]->value, 1);

  std::deque<LeafC*> rest = list.take_all();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(LeafC::releases, 0);
  // After take_all() the list no longer ends these entries, so the test has to.
  for (LeafC* leaf : rest) {
    leaf->release();
  }
}

TEST_F(SubObjectTest, SnapshotSharesAndRestoreBringsTheSameObjectsBack) {
  ModulePtr<HolderC> holder(new HolderC);
  holder->name = 1;
  LeafC* leaf = holder->leaf();
  const std::vector<LeafC*> entries(holder->list().begin(), holder->list().end());
  const int live = LeafC::live;

  RecordingUndoC undo;
  holder->begin_change(&undo);
  ASSERT_EQ(undo.snapshots.size(), 1u);
  // The recorder still owns the snapshot; this is a plain view of it, valid until snapshots is
  // cleared below.
  auto* snapshot = static_cast<HolderC*>(undo.snapshots[0].get());
  EXPECT_EQ(LeafC::live, live) << "a snapshot makes no sub-objects";
  EXPECT_EQ(snapshot->leaf(), leaf);

  // The edit: the holder drops its first entry (the recorder keeps it) and renames.
  undo.take_added_or_removed(holder->list().take(0), UNDO_REMOVED);
  holder->name = 2;
  ASSERT_EQ(holder->list().size(), 1u);

  // Undo: the host puts the snapshot's state back and forgets the removed entry,
  // which the holder holds again.
  holder->restore(snapshot);
  (void)undo.others[0].release();
  EXPECT_EQ(holder->name, 1);
  EXPECT_EQ(holder->leaf(), leaf);
  EXPECT_EQ(std::vector<LeafC*>(holder->list().begin(), holder->list().end()), entries);

  undo.snapshots.clear();
  EXPECT_EQ(LeafC::releases, 0) << "ending a snapshot ends nothing it shares";
  EXPECT_EQ(holder->values(), (std::vector<int>{10, 20}));
  // Three releases: the single leaf and both list entries, including the one that was removed and
  // restored.
  holder.reset();
  EXPECT_EQ(LeafC::releases, 3) << "the holder ends each of its sub-objects once";
}

TEST_F(SubObjectTest, DuplicateIsIndependentAndCopyFromOwnSnapshotIsSafe) {
  ModulePtr<HolderC> holder(new HolderC);
  ModulePtr<HolderC> duplicate(static_cast<HolderC*>(holder->duplicate()));
  EXPECT_NE(duplicate->leaf(), holder->leaf());
  EXPECT_EQ(duplicate->values(), holder->values());
  EXPECT_NE(duplicate->list()[0], holder->list()[0]);
  EXPECT_EQ(duplicate->list()[0]->holder, duplicate.get());
  duplicate.reset();
  EXPECT_EQ(holder->values(), (std::vector<int>{10, 20}));

  // Deep copy from restore data that shares this holder's own entries: the old
  // entries may be ended only after the duplicates were made from them.
  ModulePtr<HolderC> snapshot(static_cast<HolderC*>(holder->make_snapshot()));
  holder->copy(snapshot.get());
  // The copy replaced the holder's list entries, which the snapshot's list was sharing. Ending the
  // snapshot must therefore leave its list entries alone.
  snapshot.reset();
  EXPECT_EQ(holder->values(), (std::vector<int>{10, 20}));
}

}  // namespace
