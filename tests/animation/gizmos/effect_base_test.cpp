// EffectBaseC: ownership of the time segment under copy and restore, its stored
// record, and the base answers every effect inherits.
#include <gtest/gtest.h>

#include <string>

#include "animation/keys/time_segment.h"
#include "animation/params/float_param.h"
#include "tests/animation/gizmos/test_effect.h"
#include "tests/animation/params/param_test_support.h"

namespace {

// Builds the effect that most tests here start from. The keys 10 and 20 with offset 5 make it
// active from 15 up to 25, and 77 and 0.5 differ from the defaults, so a value that was not
// carried over shows up.
ModulePtr<TestEffectC> make_effect() {
  ModulePtr<TestEffectC> effect(new TestEffectC());
  effect->set_name("Layer Effect");
  effect->get_time_segment()->add_key(10);
  effect->get_time_segment()->add_key(20);
  effect->get_time_segment()->set_offset(5);
  effect->set_extra_value(77);
  effect->gizmo()->add_parameter(
      FloatParamC::create_new(effect->gizmo(), "Alpha", 0.5f, 0, 1, true, 0, 1, 0.01f));
  return effect;
}

TEST(EffectBase, Defaults) {
  ModulePtr<TestEffectC> effect(new TestEffectC());
  EXPECT_EQ(effect->get_flags(), EFFECT_DEFAULT_FLAGS);
  EXPECT_EQ(effect->get_super_class_id(), SuperClassIdC(SUPERCLASS_EFFECT));
  ASSERT_NE(effect->get_time_segment(), nullptr);
  EXPECT_EQ(effect->get_time_segment()->get_key_count(), 0);
  EXPECT_EQ(effect->get_extra_value(), 0);
  // Naming the base class calls its own version, whatever TestEffectC overrides.
  EXPECT_EQ(effect->EffectBaseC::update_notify(1, 2, 3), 0u);
  EXPECT_EQ(effect->get_gizmo(1), nullptr);
}

// A duplicate has to stand alone: both the segment and the keys in it are new objects with equal
// values, so editing one effect cannot move the other in time.
TEST(EffectBase, DuplicateOwnsAnEqualTimeSegment) {
  auto effect = make_effect();
  ModulePtr<TestEffectC> duplicate(static_cast<TestEffectC*>(effect->duplicate()));
  TimeSegmentC* original = effect->get_time_segment();
  TimeSegmentC* copied = duplicate->get_time_segment();
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, original);
  ASSERT_EQ(copied->get_key_count(), 2);
  EXPECT_NE(copied->get_key(0), original->get_key(0));
  EXPECT_EQ(copied->get_key_time(1), original->get_key_time(1));
  EXPECT_EQ(copied->get_offset(), 5);
  EXPECT_STREQ(duplicate->get_name(), "Layer Effect");
  EXPECT_EQ(duplicate->get_extra_value(), 77);
  // The duplicated gizmo's parameters notify the duplicate, not the original.
  effect.reset();
  // The original is already gone here, so a parameter still tied to it would notify a destroyed
  // effect.
  auto* alpha = static_cast<FloatParamC*>(duplicate->gizmo()->get_parameter(0));
  alpha->set_val(3, 0.25f);
  EXPECT_EQ(duplicate->notifications, (std::vector<Notification>{{0, 0, 3}}));
  // Marks 10 and 20 shifted by the offset 5: active from 15 up to 25.
  EXPECT_TRUE(copied->is_active(24));
  EXPECT_FALSE(copied->is_active(25));
}

// Unlike a duplicate, a snapshot borrows the segment of its origin, so its destructor must leave
// the segment alone.
TEST(EffectBase, SnapshotSharesTheTimeSegment) {
  auto effect = make_effect();
  TimeSegmentC* segment = effect->get_time_segment();
  ModulePtr<TestEffectC> snapshot(static_cast<TestEffectC*>(effect->make_snapshot()));
  EXPECT_EQ(snapshot->get_time_segment(), segment);
  EXPECT_EQ(snapshot->get_origin(), effect.get());
  EXPECT_EQ(snapshot->get_extra_value(), 77);
  snapshot.reset();
  // The segment is read again after the snapshot's release, through the old pointer and through
  // the effect, to show that the effect still owns it.
  EXPECT_EQ(segment->get_key_count(), 2);
  EXPECT_TRUE(effect->get_time_segment()->is_active(16));

  effect->set_name("Renamed");
  // Taken between the two renames, so restoring brings back "Renamed" and undoes only "Again".
  ModulePtr<TestEffectC> before(static_cast<TestEffectC*>(effect->make_snapshot()));
  effect->set_name("Again");
  effect->restore(before.get());
  EXPECT_STREQ(effect->get_name(), "Renamed");
}

// Saves an effect, loads the record into a fresh one and saves that again. The name of 300
// characters comes back with 255, the longest the record keeps.
TEST(EffectBase, RecordRoundTrip) {
  auto effect = make_effect();
  effect->set_name(std::string(300, 'e').c_str());
  effect->set_flags(0x25);
  const Bytes bytes = save_bytes(effect.get());

  ModulePtr<TestEffectC> loaded(new TestEffectC());
  // The parameter has to be there before loading, as the record fills existing parameters. It
  // starts at 0.0, so the 0.5 checked below can only come from the record.
  loaded->gizmo()->add_parameter(
      FloatParamC::create_new(loaded->gizmo(), "Alpha", 0.0f, 0, 1, true, 0, 1, 0.01f));
  LoadRun run(loaded.get(), bytes);
  EXPECT_EQ(run.result, CHUNK_OK) << run.errors();
  EXPECT_EQ(std::string(loaded->get_name()), std::string(255, 'e'));
  EXPECT_EQ(loaded->get_flags(), 0x25u);
  EXPECT_EQ(loaded->get_time_segment()->get_key_count(), 2);
  EXPECT_EQ(loaded->get_time_segment()->get_offset(), 5);
  EXPECT_EQ(loaded->get_extra_value(), 0);  // never stored
  float alpha = 0;
  static_cast<FloatParamC*>(loaded->gizmo()->get_parameter(0))->get_val(0, alpha);
  EXPECT_EQ(alpha, 0.5f);
  // Equal bytes show that the shortened name is stable on a second save, and that the lost extra
  // value of 77 was not part of the record.
  EXPECT_EQ(save_bytes(loaded.get()), bytes);
}

// Two ways a record can be broken, both of which must end in a read error. The first holds a name
// of 600 characters, far beyond the 255 that a saved one has.
TEST(EffectBase, DamagedRecord) {
  RecordBuilder record;
  record.begin(0x1000).text(std::string(600, 'n')).u32s({0x24}).end();
  ModulePtr<TestEffectC> effect(new TestEffectC());
  EXPECT_EQ(LoadRun(effect.get(), record.bytes).result, CHUNK_READ_ERROR);

  // Here the name is fine but the flags take one byte, where the record above writes a 32-bit
  // value, so the chunk ends in the middle of the field.
  RecordBuilder cut;
  cut.begin(0x1000).text("name").u8s({0x24}).end();
  ModulePtr<TestEffectC> other(new TestEffectC());
  EXPECT_EQ(LoadRun(other.get(), cut.bytes).result, CHUNK_READ_ERROR);
}

}  // namespace
