// Static and animated values of the number and colour parameters: clamping, the
// range report, and what set_val does to the controller's keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "tests/animation/params/param_test_support.h"

namespace {

// Compares what goes into a parameter with what comes out, for the static value and for keys.
// set_val clamps before it stores, and get_val clamps again what the controller yields, so put_key
// writes keys directly to bring raw values to that second step. The last tests install a
// RecordingUndoC around a set_val and look at which objects left a snapshot. owned hands a new
// parameter to a ModulePtr, which releases it when the test ends.
template <typename T>
ModulePtr<T> owned(T* object) {
  return ModulePtr<T>(object);
}

// Puts a key with the given channel values at time straight into the controller.
void put_key(ParameterBaseC* parameter, i32 time, std::vector<float> values) {
  // set_value gets a bare pointer with no length, so the array is given room for four channels,
  // the most a parameter here uses. {12.6} becomes {12.6, 0, 0, 0}.
  values.resize(4, 0.0f);
  auto* key = dynamic_cast<ValueKeyC*>(parameter->get_controller()->add_key(time));
  // Null if the controller made no key or a key of another kind. A failed ASSERT leaves only this
  // helper; the calling test goes on.
  ASSERT_NE(key, nullptr);
  key->set_value(values.data());
  // Writing to the key bypasses the controller, so its tangents have to be recomputed by hand.
  parameter->get_controller()->update_tangents();
}

struct IntClampCase {
  const char* what;
  i32 min, max, value, stored;
};

// A value is raised to the minimum first and lowered to the maximum second. With the inverted
// range 10 to 0, 5 becomes 10 and then 0. Equal bounds turn clamping off, which is why 99 passes 5
// to 5.
TEST(IntParam, ClampsStaticValues) {
  const IntClampCase cases[] = {
      {"above the range", 0, 10, 15, 10},
      {"below the range", 0, 10, -3, 0},
      {"inside the range", 0, 10, 7, 7},
      {"min = max is no range", 5, 5, 99, 99},
      {"inverted range: raised to min, then lowered to max", 10, 0, 5, 0},
  };
  for (const IntClampCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto param = owned(IntParamC::create_new(nullptr, "n", c.value, 0, 1, true, c.min, c.max, 1));
    i32 value = -1;
    param->get_val(0, &value);
    EXPECT_EQ(value, c.stored) << "after construction";
    param->set_val(0, &c.value);
    param->get_val(0, &value);
    EXPECT_EQ(value, c.stored) << "after set_val";
    EXPECT_EQ(param->is_clamped(), c.min != c.max);
  }
}

// The curve yields 12.6, which becomes 12 as an integer. The range 0 to 10 then lowers it to 10;
// the parameter with equal bounds keeps 12.
TEST(IntParam, AnimatedValueIsTruncatedThenClamped) {
  auto clamped = owned(IntParamC::create_new(nullptr, "n", 0, 0, 1, true, 0, 10, 1));
  auto free = owned(IntParamC::create_new(nullptr, "n", 0, 0, 1, true, 0, 0, 1));
  for (IntParamC* param : {clamped.get(), free.get()}) {
    param->add_flags(PARAM_FLAG_ANIMATED);
    put_key(param, 0, {12.6f});
  }
  i32 value = 0;
  free->get_val(50, &value);
  EXPECT_EQ(value, 12);
  clamped->get_val(50, &value);
  EXPECT_EQ(value, 10);
}

// Truncation goes toward zero, so -1.5 gives -1 and not -2. NaN and 1e30 fit no i32, and C++
// leaves such a cast undefined, so set_increment must treat them before converting: NaN gives 0
// and 1e30 the largest i32.
TEST(IntParam, IncrementIsStoredTruncated) {
  auto param = owned(IntParamC::create_new(nullptr, "n", 0, 0, 1, true, 0, 0, 1));
  param->set_increment(2.9f);
  EXPECT_EQ(param->get_increment(), 2.0f);
  param->set_increment(-1.5f);
  EXPECT_EQ(param->get_increment(), -1.0f);
  param->set_increment(NAN);
  EXPECT_EQ(param->get_increment(), 0.0f);
  param->set_increment(1e30f);
  EXPECT_EQ(param->get_increment(), 2147483647.0f);
}

struct FloatClampCase {
  const char* what;
  float min, max, value, stored;
};

TEST(FloatParam, ClampsStaticAndAnimatedValues) {
  const FloatClampCase cases[] = {
      {"above", -1.0f, 1.0f, 2.5f, 1.0f},
      {"below", -1.0f, 1.0f, -7.0f, -1.0f},
      {"inside", -1.0f, 1.0f, 0.25f, 0.25f},
      {"no range", 3.0f, 3.0f, 1e6f, 1e6f},
  };
  for (const FloatClampCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto param = owned(FloatParamC::create_new(nullptr, "f", 0.0f, 0, 1, true, c.min, c.max, 0.1f));
    param->set_val(0, c.value);
    float value = 0.0f;
    param->get_val(0, value);
    EXPECT_EQ(value, c.stored);
    // A key holding the raw value is clamped on the way out.
    param->add_flags(PARAM_FLAG_ANIMATED);
    put_key(param.get(), 0, {c.value});
    param->get_val(0, value);
    EXPECT_EQ(value, c.stored);
  }
}

TEST(Vector2Param, ClampsEachComponent) {
  // The start value (5, -5) is clamped on creation to (1, 0).
  auto param = owned(Vector2ParamC::create_new(nullptr, "v", Vector2C(5.0f, -5.0f), 0, 1, true,
                                               Vector2C(0.0f, 0.0f), Vector2C(1.0f, 0.0f), 0.1f));
  // y has min = max but x does not, so the range applies to both components.
  EXPECT_TRUE(param->is_clamped());
  Vector2C value;
  param->get_val(0, value);
  EXPECT_EQ(value, Vector2C(1.0f, 0.0f));
  param->set_val(0, Vector2C(0.5f, 3.0f));
  param->get_val(0, value);
  EXPECT_EQ(value, Vector2C(0.5f, 0.0f));

  float min[2] = {-9, -9};
  float max[2] = {-9, -9};
  EXPECT_TRUE(param->get_min_max(min, max));
  EXPECT_EQ(min[0], 0.0f);
  EXPECT_EQ(min[1], 0.0f);
  EXPECT_EQ(max[0], 1.0f);
  EXPECT_EQ(max[1], 0.0f);

  // Now neither component has a range, so the flag goes and (-40, 40) passes unchanged.
  param->set_min_max(Vector2C(2.0f, 2.0f), Vector2C(2.0f, 2.0f));
  EXPECT_FALSE(param->is_clamped());
  param->set_val(0, Vector2C(-40.0f, 40.0f));
  param->get_val(0, value);
  EXPECT_EQ(value, Vector2C(-40.0f, 40.0f));
}

TEST(Vector3Param, ClampsStaticAndAnimatedValues) {
  auto param = owned(Vector3ParamC::create_new(nullptr, "v", Vector3C(), 0, 1, true,
                                               Vector3C(-1, -2, -3), Vector3C(1, 2, 3), 0.1f));
  param->set_val(0, Vector3C(-5.0f, 1.0f, 5.0f));
  Vector3C value;
  param->get_val(0, value);
  EXPECT_EQ(value, Vector3C(-1.0f, 1.0f, 3.0f));

  param->add_flags(PARAM_FLAG_ANIMATED);
  put_key(param.get(), 0, {9.0f, -9.0f, 0.5f});
  param->get_val(0, value);
  EXPECT_EQ(value, Vector3C(1.0f, -2.0f, 0.5f));

  float min[3] = {};
  float max[3] = {};
  EXPECT_TRUE(param->get_min_max(min, max));
  EXPECT_EQ(min[2], -3.0f);
  EXPECT_EQ(max[1], 2.0f);
}

// A colour takes no bounds in create_new; its range is fixed at 0 to 1 in each of the four
// channels, alpha included.
TEST(ColorParam, KeepsEveryChannelInUnitRange) {
  auto param =
      owned(ColorParamC::create_new(nullptr, "c", ColorC(0.5f, 0.5f, 0.5f, 1.0f), 0, 16, true));
  param->set_val(0, ColorC(-1.0f, 0.25f, 2.0f, 1.5f));
  ColorC value;
  param->get_val(0, value);
  EXPECT_EQ(value, ColorC(0.0f, 0.25f, 1.0f, 1.0f));

  param->add_flags(PARAM_FLAG_ANIMATED);
  put_key(param.get(), 0, {3.0f, -3.0f, 0.75f, 0.5f});
  param->get_val(0, value);
  EXPECT_EQ(value, ColorC(1.0f, 0.0f, 0.75f, 0.5f));

  float min[4] = {-1, -1, -1, -1};
  float max[4] = {};
  EXPECT_TRUE(param->get_min_max(min, max));
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(min[i], 0.0f);
    EXPECT_EQ(max[i], 1.0f);
  }
  // This is 1/256, which a float holds exactly, so an exact comparison works.
  EXPECT_EQ(param->get_increment(), 0.00390625f);
}

// The plain constructor sets alpha to 1 and the other channels to 0, and already makes the colour
// controller. The nines in value make sure that get_val wrote all four.
TEST(ColorParam, DefaultIsOpaqueBlack) {
  auto param = owned(new ColorParamC());
  ColorC value(9, 9, 9, 9);
  param->get_val(0, value);
  EXPECT_EQ(value, ColorC(0.0f, 0.0f, 0.0f, 1.0f));
  EXPECT_EQ(param->get_controller()->get_type(), CONTROLLER_COLOR);
}

TEST(TextParam, HasNoRangeAndCopiesBounded) {
  auto param = owned(TextParamC::create_new(nullptr, "t", "hello world", 0, 1));
  float min[1] = {-7.0f};
  float max[1] = {-7.0f};
  // Without a range get_min_max returns false and leaves both arrays as they were.
  EXPECT_FALSE(param->get_min_max(min, max));
  EXPECT_EQ(min[0], -7.0f);
  EXPECT_EQ(max[0], -7.0f);
  EXPECT_EQ(param->get_increment(), 1.0f);
  EXPECT_EQ(param->get_controller(), nullptr);

  // Six bytes hold five letters and the terminator. The returned pointer is to the full text and
  // not to the buffer.
  char buffer[6];
  std::memset(buffer, 'x', sizeof(buffer));
  EXPECT_STREQ(param->get_val(0, buffer, 6), "hello world");
  EXPECT_STREQ(buffer, "hello");  // cut and terminated inside the buffer
  EXPECT_STREQ(param->get_val(0, nullptr, 100), "hello world");
  char untouched = 'x';
  param->get_val(0, &untouched, 0);
  EXPECT_EQ(untouched, 'x');
  param->set_val(0, nullptr);
  EXPECT_STREQ(param->get_val(0, nullptr, 0), "");
}

TEST(ParameterBase, ConstructionFlagsAndAuxValue) {
  auto animatable = owned(FloatParamC::create_new(nullptr, "f", 0, 4, 0x81, true, 0, 0, 0.1f));
  auto fixed = owned(FloatParamC::create_new(nullptr, "f", 0, 4, 0x81, false, 0, 1, 0.1f));
  // The clamped flag follows from the bounds: 0 to 0 gives none, 0 to 1 sets it. The test compares
  // the whole flag word, so an extra flag would fail it.
  EXPECT_EQ(animatable->get_flags(), PARAM_FLAG_CONSTRUCTED | PARAM_FLAG_ANIMATABLE);
  EXPECT_EQ(fixed->get_flags(), PARAM_FLAG_CONSTRUCTED | PARAM_FLAG_CLAMPED);
  EXPECT_EQ(animatable->get_aux_value(), 60);
  animatable->set_aux_value(0);
  // The aux value has a floor of 1, so both 0 and -20 end there.
  EXPECT_EQ(animatable->get_aux_value(), 1);
  animatable->set_aux_value(-20);
  EXPECT_EQ(animatable->get_aux_value(), 1);
  EXPECT_EQ(animatable->get_style(), 0x81);
  EXPECT_EQ(animatable->get_id(), 4);
  EXPECT_TRUE(animatable->get_alive());
}

TEST(ParameterBase, ControllerTypePerParameterType) {
  struct Case {
    ModulePtr<ParameterBaseC> param;
    i32 type;
    i32 controller_type;
    i32 channels;
  };
  Case cases[] = {
      {ModulePtr<ParameterBaseC>(new IntParamC()), PARAM_TYPE_INT, CONTROLLER_INT, 1},
      {ModulePtr<ParameterBaseC>(new FloatParamC()), PARAM_TYPE_FLOAT, CONTROLLER_FLOAT, 1},
      {ModulePtr<ParameterBaseC>(new Vector2ParamC()), PARAM_TYPE_VECTOR2, CONTROLLER_VECTOR2, 2},
      {ModulePtr<ParameterBaseC>(new Vector3ParamC()), PARAM_TYPE_VECTOR3, CONTROLLER_VECTOR3, 3},
      {ModulePtr<ParameterBaseC>(new ColorParamC()), PARAM_TYPE_COLOR, CONTROLLER_COLOR, 4},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_EQ(c.param->get_type(), c.type);
    ASSERT_NE(c.param->get_controller(), nullptr);
    EXPECT_EQ(c.param->get_controller()->get_type(), c.controller_type);
    EXPECT_EQ(c.param->get_controller()->get_channel_count(), c.channels);
  }
}

// --- set_val on animated parameters -------------------------------------------------

TEST(AnimatedSetVal, ExistingTimeChangesThatKeyNewTimeAddsOne) {
  auto param = owned(FloatParamC::create_new(nullptr, "f", 0.0f, 0, 1, true, 0, 0, 0.1f));
  param->add_flags(PARAM_FLAG_ANIMATED);
  ControllerC* controller = param->get_controller();

  // On an animated parameter set_val looks for a key at that time. It adds one at 100, changes the
  // same one on the second call, and adds another at 0, before the first.
  param->set_val(100, 4.0f);
  EXPECT_EQ(controller->get_key_count(), 1);
  param->set_val(100, 6.0f);
  EXPECT_EQ(controller->get_key_count(), 1);
  param->set_val(0, 2.0f);
  EXPECT_EQ(controller->get_key_count(), 2);

  float value = 0.0f;
  param->get_val(100, value);
  EXPECT_EQ(value, 6.0f);
  param->get_val(0, value);
  EXPECT_EQ(value, 2.0f);
  // Two smooth keys with tension 0: the curve between them is the straight line.
  param->get_val(50, value);
  // Halfway from 2 at time 0 to 6 at time 100 is 4; the tolerant comparison allows for rounding in
  // the curve.
  EXPECT_FLOAT_EQ(value, 4.0f);
}

// A hold key has no blend: with 3 at time 0 and 7 at time 10 the value is 3 up to time 9 and jumps
// to 7 at 10.
TEST(AnimatedSetVal, IntegerKeysHoldUntilTheNextKey) {
  auto param = owned(IntParamC::create_new(nullptr, "n", 0, 0, 2, true, 0, 0, 1));
  param->add_flags(PARAM_FLAG_ANIMATED);
  const i32 three = 3;
  const i32 seven = 7;
  param->set_val(0, &three);
  param->set_val(10, &seven);
  ASSERT_EQ(param->get_controller()->get_key_count(), 2);
  EXPECT_EQ(param->get_controller()->get_key(0)->get_flags(), KEY_HOLD);
  i32 value = 0;
  for (i32 time : {0, 5, 9}) {
    param->get_val(time, &value);
    EXPECT_EQ(value, 3) << time;
  }
  param->get_val(10, &value);
  EXPECT_EQ(value, 7);
}

TEST(AnimatedSetVal, KeyGetsTheClampedValueInItsChannels) {
  auto param = owned(Vector3ParamC::create_new(nullptr, "v", Vector3C(), 0, 1, true,
                                               Vector3C(0, 0, 0), Vector3C(1, 1, 1), 0.1f));
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_val(20, Vector3C(2.0f, 0.5f, -1.0f));
  // Reads the key itself, because get_val would clamp too and hide a raw value in the key.
  auto* key = dynamic_cast<ValueKeyC*>(param->get_controller()->get_key_at_time(20));
  ASSERT_NE(key, nullptr);
  float stored[4] = {9, 9, 9, 9};
  key->get_value(stored);
  EXPECT_EQ(stored[0], 1.0f);
  EXPECT_EQ(stored[1], 0.5f);
  EXPECT_EQ(stored[2], 0.0f);
}

// Without the animated flag the time 10 is ignored and the static value changes.
TEST(AnimatedSetVal, NotAnimatedLeavesTheControllerAlone) {
  auto param = owned(ColorParamC::create_new(nullptr, "c", ColorC(), 0, 16, true));
  param->set_val(10, ColorC(1, 0, 0, 1));
  EXPECT_EQ(param->get_controller()->get_key_count(), 0);
  // Animated but without keys, values still come from the static value.
  param->add_flags(PARAM_FLAG_ANIMATED);
  ColorC value;
  param->get_val(10, value);
  EXPECT_EQ(value, ColorC(1, 0, 0, 1));
}

// --- the undo pattern ------------------------------------------------------------------

TEST(AnimatedSetValUndo, SnapshotsTheControllerOnceAndPutsRecordersBack) {
  auto param = owned(FloatParamC::create_new(nullptr, "f", 0.0f, 0, 1, true, 0, 0, 0.1f));
  param->add_flags(PARAM_FLAG_ANIMATED);
  ControllerC* controller = param->get_controller();
  param->set_val(0, 1.0f);  // an existing key before the recorder is installed
  KeyC* old_key = controller->get_key(0);

  RecordingUndoC undo;
  param->set_undo(&undo);
  param->set_val(100, 5.0f);  // new time: one key added

  EXPECT_EQ(undo.snapshots_of(controller), 1);
  EXPECT_EQ(undo.count_kind(UNDO_ADDED), 1);
  EXPECT_EQ(undo.count_kind(UNDO_REMOVED), 0);
  KeyC* new_key = controller->get_key_at_time(100);
  ASSERT_NE(new_key, nullptr);
  EXPECT_EQ(undo.added_or_removed.front().first, new_key);
  // At least one: the key may be recorded for its new value and again for its tangents.
  EXPECT_GE(undo.snapshots_of(new_key), 1);
  EXPECT_GE(undo.snapshots_of(old_key), 1);  // its tangents were recomputed
  // Nobody's recorder stays installed past the edit.
  EXPECT_EQ(controller->get_undo(), nullptr);
  EXPECT_EQ(new_key->get_undo(), nullptr);
  EXPECT_EQ(old_key->get_undo(), nullptr);
  // set_val lends the recorder to the controller and the keys for the edit only. The parameter
  // keeps its own until the test clears it.
  EXPECT_EQ(param->get_undo(), &undo);

  // The controller's snapshot is the state before the edit: one key.
  RestorableC* before = nullptr;
  for (RestorableC* snapshot : undo.snapshots) {
    if (snapshot->get_origin() == controller) {
      before = snapshot;
    }
  }
  ASSERT_NE(before, nullptr);
  // The added key must not be in it, so the snapshot was taken before add_key.
  EXPECT_EQ(static_cast<ControllerC*>(before)->get_key_count(), 1);
  // The recorder is destroyed before the parameter, which must not keep a pointer to it.
  param->set_undo(nullptr);
}

TEST(AnimatedSetValUndo, ExistingKeySnapshotHoldsTheOldValue) {
  auto param = owned(FloatParamC::create_new(nullptr, "f", 0.0f, 0, 1, true, 0, 0, 0.1f));
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_val(40, 1.5f);
  auto* key = dynamic_cast<ValueKeyC*>(param->get_controller()->get_key(0));
  ASSERT_NE(key, nullptr);

  RecordingUndoC undo;
  param->set_undo(&undo);
  param->set_val(40, 8.0f);
  param->set_undo(nullptr);

  // No key is added at a time that has one, so the change is recorded only by snapshots of the
  // controller and the key.
  EXPECT_EQ(undo.count_kind(UNDO_ADDED), 0);
  EXPECT_EQ(undo.snapshots_of(param->get_controller()), 1);
  ASSERT_EQ(undo.snapshots_of(key), 1);
  float old_value[4] = {};
  for (RestorableC* snapshot : undo.snapshots) {
    // The cast is only valid for the key's snapshots, so the origin is tested first; the list also
    // has the controller's.
    if (snapshot->get_origin() == key) {
      static_cast<ValueKeyC*>(snapshot)->get_value(old_value);
    }
  }
  EXPECT_EQ(old_value[0], 1.5f);
  float now[4] = {};
  key->get_value(now);
  EXPECT_EQ(now[0], 8.0f);
}

TEST(AnimatedSetValUndo, NoRecorderRecordsNothing) {
  auto param = owned(Vector2ParamC::create_new(nullptr, "v", Vector2C(), 0, 1, true, Vector2C(),
                                               Vector2C(), 0.1f));
  param->add_flags(PARAM_FLAG_ANIMATED);
  param->set_val(0, Vector2C(1, 2));
  param->set_val(10, Vector2C(3, 4));
  EXPECT_EQ(param->get_controller()->get_key_count(), 2);
  EXPECT_EQ(param->get_controller()->get_undo(), nullptr);
}

}  // namespace
