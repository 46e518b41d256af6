/*
 * Each test builds a small controller, evaluates it at chosen times or reads its tangents, and
 * compares the result with values worked out by hand. A test describes its keys as plans; a shared
 * builder turns them into a controller, fills in every key and computes the tangents last, because
 * these depend on the key values, the neighbours and the range modes. Evaluation then picks the
 * segment around the time, or wraps or holds outside the keys, and blends the two keys of that
 * segment. Later tests cover key insertion and deletion, channel counts per type, and inputs such
 * as empty controllers, equal key times and extreme times.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "animation/math/color.h"
#include "animation/math/vector3.h"

namespace {

// Written as {time, value, flags} in most tests, which leaves easing, tension, continuity and bias
// at 0. The value is handed on as a bare pointer with no length, so the vector must hold one float
// for each channel of the controller type.
struct KeyPlan {
  i32 time;
  std::vector<float> value;
  u32 flags;
  float ease_in = 0.0f;
  float ease_out = 0.0f;
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
};

// Gives null both for an index without a key and for a key that holds no numbers. The callers
// dereference the result directly, so they must pass an index they know is filled.
ValueKeyC* value_key(ControllerC& controller, int index) {
  return dynamic_cast<ValueKeyC*>(controller.get_key(index));
}

// Keys go in with add_key in the order of the list, and of two keys at one time the later one in
// the list ends up later in the controller. The modes are set before the tangents are computed
// because RANGE_LOOP changes the tangents of the end keys.
ModulePtr<ControllerC> make_controller(i32 type, const std::vector<KeyPlan>& keys,
                                       i32 before = RANGE_HOLD, i32 after = RANGE_HOLD) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(type));
  controller->set_before_mode(before);
  controller->set_after_mode(after);
  for (const KeyPlan& plan : keys) {
    // A new key starts with the value the controller has at that time and the default flags of its
    // type, so both are overwritten here.
    auto* key = dynamic_cast<ValueKeyC*>(controller->add_key(plan.time));
    EXPECT_NE(key, nullptr);
    key->set_value(plan.value.data());
    key->set_flags(plan.flags);
    key->set_ease_in(plan.ease_in);
    key->set_ease_out(plan.ease_out);
    key->set_tension(plan.tension);
    key->set_continuity(plan.continuity);
    key->set_bias(plan.bias);
  }
  // Must come after the loop: a tangent depends on the values and times of the neighbouring keys,
  // which are not all there while keys are still being added.
  controller->update_tangents();
  return controller;
}

float eval1(ControllerC& controller, i32 time) {
  // A value that no test expects, so an evaluation that writes nothing fails the comparison.
  float value = -12345.0f;
  controller.get_float(&value, time);
  return value;
}

// Keys at 0 (value 0) and 100 (value 10), both linear.
std::vector<KeyPlan> ramp() {
  return {{0, {0.0f}, KEY_LINEAR}, {100, {10.0f}, KEY_LINEAR}};
}

struct RangeCase {
  const char* what;
  i32 before;
  i32 after;
  i32 time;
  float expected;
};

TEST(ControllerEvaluation, OutOfRangeModes) {
  // The keys span 0 to 100, so a period is 100. With repeat, 275 lands on 75 and gives 7.5, and
  // -50 lands on 50 and gives 5. The ends differ: the last key's own time already counts as after
  // the range, while the first key's time is not before it. The two extreme times leave remainders
  // of 48 and 47: the minimum lands on 100 - 48 = 52, so 5.2, and the maximum on 47, so 4.7. The
  // distance from 0 down to the minimum does not fit in an i32.
  const RangeCase cases[] = {
      {"inside, linear midpoint", RANGE_HOLD, RANGE_HOLD, 25, 2.5f},
      {"before, hold", RANGE_HOLD, RANGE_HOLD, -50, 0.0f},
      {"after, hold", RANGE_HOLD, RANGE_HOLD, 150, 10.0f},
      {"any other mode number holds", 0, 7, 150, 10.0f},
      {"any other mode number holds before", 9, 0, -1, 0.0f},
      {"after, repeat", RANGE_HOLD, RANGE_REPEAT, 150, 5.0f},
      {"after, repeat, two periods on", RANGE_HOLD, RANGE_REPEAT, 275, 7.5f},
      {"after, repeat, at the last key starts the next period", RANGE_HOLD, RANGE_REPEAT, 100, 0.0f},
      {"after, loop", RANGE_HOLD, RANGE_LOOP, 250, 5.0f},
      {"before, repeat", RANGE_REPEAT, RANGE_HOLD, -50, 5.0f},
      {"before, repeat, remainder 0 lands on the last key", RANGE_REPEAT, RANGE_HOLD, -100, 10.0f},
      {"before, loop", RANGE_LOOP, RANGE_HOLD, -175, 2.5f},
      {"before mode does not act after the range", RANGE_REPEAT, RANGE_HOLD, 150, 10.0f},
      {"at the first key", RANGE_REPEAT, RANGE_REPEAT, 0, 0.0f},
      {"far before, repeat", RANGE_REPEAT, RANGE_HOLD, std::numeric_limits<i32>::min(), 5.2f},
      {"far after, repeat", RANGE_HOLD, RANGE_REPEAT, std::numeric_limits<i32>::max(), 4.7f},
  };
  for (const RangeCase& c : cases) {
    auto controller = make_controller(CONTROLLER_FLOAT, ramp(), c.before, c.after);
    EXPECT_FLOAT_EQ(eval1(*controller, c.time), c.expected) << c.what;
  }
}

// The period is 0 here, so wrapping by remainder would divide by zero. Both wrap modes must fall
// back to holding instead: the first key before time 50, the second from 50 on.
TEST(ControllerEvaluation, WrapWithFirstAndLastKeyAtOneTimeHoldsTheEndKeys) {
  for (const i32 mode : {RANGE_REPEAT, RANGE_LOOP}) {
    auto controller = make_controller(
        CONTROLLER_FLOAT, {{50, {3.0f}, KEY_LINEAR}, {50, {7.0f}, KEY_LINEAR}}, mode, mode);
    EXPECT_EQ(eval1(*controller, 0), 3.0f);
    EXPECT_EQ(eval1(*controller, 50), 7.0f);
    EXPECT_EQ(eval1(*controller, 1000), 7.0f);
    EXPECT_EQ(eval1(*controller, std::numeric_limits<i32>::min()), 3.0f);
  }
}

// The flags of the key that starts a segment decide whether it holds. The value jumps exactly at
// the next key's time: 9 still gives 3, 10 gives 7.
TEST(ControllerEvaluation, HoldKeyKeepsItsValueUntilTheNextKey) {
  auto controller = make_controller(CONTROLLER_FLOAT,
                                    {{0, {3.0f}, KEY_HOLD}, {10, {7.0f}, KEY_LINEAR}});
  for (const i32 time : {0, 1, 5, 9}) {
    EXPECT_EQ(eval1(*controller, time), 3.0f) << time;
  }
  EXPECT_EQ(eval1(*controller, 10), 7.0f);
  // A linear key followed by a hold key is a straight segment.
  auto to_hold = make_controller(CONTROLLER_FLOAT,
                                 {{0, {0.0f}, KEY_LINEAR}, {10, {10.0f}, KEY_HOLD}});
  EXPECT_EQ(eval1(*to_hold, 4), 4.0f);
}

// Each case is one segment from time 0 to 100, so u is time / 100.
struct EaseCase {
  const char* what;
  float ease_out;  // of the previous key
  float ease_in;   // of the next key
  i32 time;
  float expected;
};

TEST(ControllerEvaluation, EaseCurve) {
  // With 0.5 on both sides, u = 0.25 gives 0.25^2 / 0.5 = 0.125, and u = 0.75 mirrors it as 1 -
  // 0.125 = 0.875. Two eases of 1 add up to more than the segment and are scaled down to 0.5 each,
  // hence the same results. Ease out 1 alone is u^2, ease in 1 alone is 1 - (1 - u)^2. The sum 0
  // row has nonzero eases that cancel, and must still return u unchanged.
  const EaseCase cases[] = {
      {"half and half, first quarter", 0.5f, 0.5f, 25, 0.125f},
      {"half and half, middle", 0.5f, 0.5f, 50, 0.5f},
      {"half and half, last quarter", 0.5f, 0.5f, 75, 0.875f},
      {"both 1 scale to half each", 1.0f, 1.0f, 25, 0.125f},
      {"both 1 scale to half each, last quarter", 1.0f, 1.0f, 75, 0.875f},
      {"ease out 1 alone: quadratic start", 1.0f, 0.0f, 50, 0.25f},
      {"ease out 1 alone, quarter", 1.0f, 0.0f, 25, 0.0625f},
      {"ease in 1 alone: quadratic end", 0.0f, 1.0f, 50, 0.75f},
      {"sum 0 leaves u", 0.5f, -0.5f, 30, 0.3f},
      {"no easing", 0.0f, 0.0f, 30, 0.3f},
  };
  for (const EaseCase& c : cases) {
    KeyPlan first{0, {0.0f}, KEY_LINEAR};
    first.ease_out = c.ease_out;
    // The values run from 0 to 1, so the evaluated result is the eased u itself.
    KeyPlan second{100, {1.0f}, KEY_LINEAR};
    second.ease_in = c.ease_in;
    auto controller = make_controller(CONTROLLER_FLOAT, {first, second});
    EXPECT_FLOAT_EQ(eval1(*controller, c.time), c.expected) << c.what;
  }
}

TEST(ControllerEvaluation, EaseOnlyUsesTheSegmentsOwnKeys) {
  // The first key's ease in and the second key's ease out belong to other segments.
  KeyPlan first{0, {0.0f}, KEY_LINEAR};
  first.ease_in = 1.0f;
  KeyPlan second{100, {1.0f}, KEY_LINEAR};
  second.ease_out = 1.0f;
  auto controller = make_controller(CONTROLLER_FLOAT, {first, second});
  // Plain u. Taking the first key's ease in for this segment would give 0.4375, taking the second
  // key's ease out 0.0625, and taking both 0.125.
  EXPECT_FLOAT_EQ(eval1(*controller, 25), 0.25f);
}

// With only two keys each tangent is (1 - tension) times the value difference: 10, 0 and 5 for
// tensions 0, 1 and 0.5. Tangents are measured over the whole segment, not per time unit, so the
// length of 100 does not enter.
TEST(ControllerEvaluation, TwoSmoothKeysFollowTheTwoKeyRule) {
  // Tension 0: tangents equal the value difference, the curve is the straight line.
  auto straight = make_controller(CONTROLLER_FLOAT,
                                  {{0, {0.0f}, KEY_SMOOTH}, {100, {10.0f}, KEY_SMOOTH}});
  float tangent = 0.0f;
  value_key(*straight, 0)->get_out_tangent(&tangent);
  EXPECT_EQ(tangent, 10.0f);
  value_key(*straight, 1)->get_in_tangent(&tangent);
  EXPECT_EQ(tangent, 10.0f);
  for (const i32 time : {10, 25, 50, 75, 90}) {
    EXPECT_FLOAT_EQ(eval1(*straight, time), time * 0.1f) << time;
  }
  EXPECT_EQ(eval1(*straight, 25), 2.5f);

  // Tension 1: both tangents 0, the smoothstep curve.
  KeyPlan a{0, {0.0f}, KEY_SMOOTH};
  a.tension = 1.0f;
  KeyPlan b{100, {10.0f}, KEY_SMOOTH};
  b.tension = 1.0f;
  auto flat = make_controller(CONTROLLER_FLOAT, {a, b});
  value_key(*flat, 0)->get_out_tangent(&tangent);
  EXPECT_EQ(tangent, 0.0f);
  value_key(*flat, 1)->get_in_tangent(&tangent);
  EXPECT_EQ(tangent, 0.0f);
  EXPECT_EQ(eval1(*flat, 25), 1.5625f);  // 10 * (3u^2 - 2u^3) at u = 0.25

  // Tension 0.5 on the first key only halves only its tangent.
  KeyPlan c{0, {0.0f}, KEY_SMOOTH};
  c.tension = 0.5f;
  auto half = make_controller(CONTROLLER_FLOAT, {c, {100, {10.0f}, KEY_SMOOTH}});
  value_key(*half, 0)->get_out_tangent(&tangent);
  EXPECT_EQ(tangent, 5.0f);
  value_key(*half, 1)->get_in_tangent(&tangent);
  EXPECT_EQ(tangent, 10.0f);
}

TEST(ControllerEvaluation, HermiteUsesOutTangentOfPreviousAndInTangentOfNext) {
  auto controller = make_controller(CONTROLLER_FLOAT,
                                    {{0, {0.0f}, KEY_SMOOTH}, {100, {10.0f}, KEY_SMOOTH}});
  // Opposite signs tell the two tangents apart: if they were swapped, the result at the middle
  // would be 4 instead of 6. They are set after make_controller because update_tangents would
  // replace them.
  const float out_tangent = 4.0f;
  const float in_tangent = -4.0f;
  value_key(*controller, 0)->set_out_tangent(&out_tangent);
  value_key(*controller, 1)->set_in_tangent(&in_tangent);
  // u = 0.5: h1 = h2 = 0.5, h3 = 0.125, h4 = -0.125: 5 + 0.5 + 0.5.
  EXPECT_EQ(eval1(*controller, 50), 6.0f);
  // A smooth key followed by a linear one is still a Hermite segment.
  value_key(*controller, 1)->set_flags(KEY_LINEAR);
  // Changing flags does not recompute tangents, so the 4 and -4 set above still apply. A straight
  // segment would give 5 here.
  EXPECT_EQ(eval1(*controller, 50), 6.0f);
  // Linear followed by smooth also.
  value_key(*controller, 0)->set_flags(KEY_LINEAR);
  value_key(*controller, 1)->set_flags(KEY_SMOOTH);
  EXPECT_EQ(eval1(*controller, 50), 6.0f);
}

// One row checks both tangents of the key at index key; before and after are the range modes the
// controller gets before its tangents are computed.
struct TangentCase {
  const char* what;
  std::vector<KeyPlan> keys;
  i32 before;
  i32 after;
  int key;
  float in_tangent;
  float out_tangent;
};

KeyPlan smooth(i32 time, float value, float tension = 0.0f, float continuity = 0.0f,
               float bias = 0.0f) {
  KeyPlan plan{time, {value}, KEY_SMOOTH};
  plan.tension = tension;
  plan.continuity = continuity;
  plan.bias = bias;
  return plan;
}

KeyPlan linear(i32 time, float value) { return {time, {value}, KEY_LINEAR}; }

TEST(ControllerTangents, KochanekBartelsStartEndAndLoopRules) {
  // With a = b = 1 and no parameters both tangents are 0.5 * 10 + 0.5 * 20 = 15. Uneven spacing
  // scales the in tangent by a and the out tangent by b: 15 * 0.5 = 7.5 and 15 * 1.5 = 22.5.
  // Continuity pulls a and b towards 1 by its magnitude, so -0.5 gives 0.75 and 1.25, but its sign
  // still counts in the weights: 12.5 * 0.75 = 9.375 and 17.5 * 1.25 = 21.875. The 15 in the start
  // and end rules is the middle key's tangent, so inner keys must be computed before the end keys.
  const TangentCase cases[] = {
      // Middle key, times 0/10/20, values 0/10/30: d1 = 10, d2 = 20, a = b = 1.
      {"Catmull-Rom", {smooth(0, 0), smooth(10, 10), smooth(20, 30)}, 1, 1, 1, 15.0f, 15.0f},
      {"tension 0.5", {smooth(0, 0), smooth(10, 10, 0.5f), smooth(20, 30)}, 1, 1, 1, 7.5f, 7.5f},
      {"tension 1", {smooth(0, 0), smooth(10, 10, 1.0f), smooth(20, 30)}, 1, 1, 1, 0.0f, 0.0f},
      {"continuity 0.5",
       {smooth(0, 0), smooth(10, 10, 0.0f, 0.5f), smooth(20, 30)}, 1, 1, 1, 17.5f, 12.5f},
      {"bias 0.5", {smooth(0, 0), smooth(10, 10, 0.0f, 0.0f, 0.5f), smooth(20, 30)}, 1, 1, 1,
       12.5f, 12.5f},
      // Uneven times 0/10/40: half = 20, a = 0.5, b = 1.5.
      {"uneven spacing", {smooth(0, 0), smooth(10, 10), smooth(40, 30)}, 1, 1, 1, 7.5f, 22.5f},
      {"negative continuity uses its magnitude",
       {smooth(0, 0), smooth(10, 10, 0.0f, -0.5f), smooth(40, 30)}, 1, 1, 1, 9.375f, 21.875f},
      // End keys: out0 = 0.5 (3 * 10 - 15); in2 = -0.5 (3 * (10 - 30) + 15).
      {"start rule", {smooth(0, 0), smooth(10, 10), smooth(20, 30)}, 1, 1, 0, 0.0f, 7.5f},
      {"end rule", {smooth(0, 0), smooth(10, 10), smooth(20, 30)}, 1, 1, 2, 22.5f, 0.0f},
      {"start rule uses the key's own tension",
       {smooth(0, 0, 0.5f), smooth(10, 10), smooth(20, 30)}, 1, 1, 0, 0.0f, 3.75f},
      {"start rule from a linear key to a smooth one",
       {linear(0, 0), smooth(10, 10), smooth(20, 30)}, 1, 1, 0, 0.0f, 7.5f},
      {"end rule from a smooth key to a linear one",
       {smooth(0, 0), smooth(10, 10), linear(20, 30)}, 1, 1, 2, 22.5f, 0.0f},
      // Loop before: rule on (1, 0, 1) with tp = 10 - 20, tn = 10 + 20: a = 0.5, b = 1.5,
      // d1 = -10, d2 = 10; bias 0.5 gives K = 0.375, 0.125, 1.125, 0.375.
      {"loop before", {smooth(0, 0, 0.0f, 0.0f, 0.5f), smooth(10, 10), smooth(20, 30)},
       RANGE_LOOP, 1, 0, -2.5f, -7.5f},
      {"repeat before uses the start rule",
       {smooth(0, 0, 0.0f, 0.0f, 0.5f), smooth(10, 10), smooth(20, 30)}, RANGE_REPEAT, 1, 0,
       0.0f, 7.5f},
      // Loop after: rule on (1, 2, 1) with tn = 10 + 20: a = b = 1, d1 = 20, d2 = -20.
      {"loop after", {smooth(0, 0), smooth(10, 10), smooth(20, 30, 0.0f, 0.0f, 0.5f)}, 1,
       RANGE_LOOP, 2, 10.0f, 10.0f},
  };
  for (const TangentCase& c : cases) {
    auto controller = make_controller(CONTROLLER_FLOAT, c.keys, c.before, c.after);
    // Not 0, because several cases expect 0 on the outer side of an end key and that 0 has to be
    // written by the getter.
    float in = -1.0f;
    float out = -1.0f;
    value_key(*controller, c.key)->get_in_tangent(&in);
    value_key(*controller, c.key)->get_out_tangent(&out);
    EXPECT_FLOAT_EQ(in, c.in_tangent) << c.what;
    EXPECT_FLOAT_EQ(out, c.out_tangent) << c.what;
  }
}

// All gaps between keys are 0, so the spacing ratios have no divisor. The tangents must come out
// as 0 rather than as infinities or NaN, with loop modes on both sides too.
TEST(ControllerTangents, AllKeysAtOneTimeGiveZeroTangents) {
  auto controller = make_controller(
      CONTROLLER_FLOAT, {smooth(5, 1), smooth(5, 2), smooth(5, 4)}, RANGE_LOOP, RANGE_LOOP);
  for (int i = 0; i < 3; ++i) {
    float in = 1.0f;
    float out = 1.0f;
    value_key(*controller, i)->get_in_tangent(&in);
    value_key(*controller, i)->get_out_tangent(&out);
    EXPECT_EQ(in, 0.0f) << i;
    EXPECT_EQ(out, 0.0f) << i;
  }
  // At the shared time the last of the three keys wins, as in the two-key case above.
  EXPECT_EQ(eval1(*controller, 5), 4.0f);
}

// A key moved with its own set_time is evaluated at its new time at once, without
// waiting for the next operation on the controller.
TEST(ControllerEvaluation, KeyTimeSetOnTheKeyCountsAtOnce) {
  struct Case {
    const char* what;
    i32 new_time;
    i32 time;
    float expected;
  };
  // The moved key keeps its value 10 and stays between its neighbours, so the order of the keys
  // does not change. Moved to 150, time 120 gives 120 / 150 * 10 = 8 and time 175 is halfway from
  // 10 to 20, so 15. Moved to 50, time 40 gives 40 / 50 * 10 = 8.
  const Case cases[] = {
      {"middle key moved later, time before it", 150, 120, 8.0f},
      {"middle key moved later, time after it", 150, 175, 15.0f},
      {"middle key moved earlier, time after it", 50, 75, 10.0f + 25.0f / 150.0f * 10.0f},
      {"middle key moved earlier, time before it", 50, 40, 8.0f},
  };
  for (const Case& c : cases) {
    auto controller = make_controller(
        CONTROLLER_FLOAT,
        {{0, {0.0f}, KEY_LINEAR}, {100, {10.0f}, KEY_LINEAR}, {200, {20.0f}, KEY_LINEAR}});
    // This read also runs an evaluation on the old times first, so anything the controller kept
    // from it would show up as a stale result after the move.
    EXPECT_FLOAT_EQ(eval1(*controller, c.time), c.time / 10.0f) << c.what << ", before the move";
    controller->get_key(1)->set_time(c.new_time);
    EXPECT_FLOAT_EQ(eval1(*controller, c.time), c.expected) << c.what;
  }
}

TEST(ControllerEvaluation, ChannelsAreEvaluatedIndependently) {
  auto controller = make_controller(CONTROLLER_VECTOR3,
                                    {{0, {0.0f, 10.0f, -4.0f}, KEY_LINEAR},
                                     {100, {10.0f, 0.0f, 4.0f}, KEY_LINEAR}});
  ASSERT_EQ(controller->get_channel_count(), 3);
  Vector3C v;
  // A quarter of the way, the channels rise, fall and cross zero: the last is -4 + 0.25 * 8 = -2.
  // The differing directions expose a mixed-up channel.
  controller->get_vector3(v, 25);
  EXPECT_EQ(v.x, 2.5f);
  EXPECT_EQ(v.y, 7.5f);
  EXPECT_EQ(v.z, -2.0f);

  // One key is both first and last, so its value holds at every time in all four channels.
  auto color = make_controller(CONTROLLER_COLOR, {{0, {0.0f, 0.2f, 0.4f, 1.0f}, KEY_LINEAR}});
  ColorC c;
  color->get_color(c, 77);
  EXPECT_EQ(c, ColorC(0.0f, 0.2f, 0.4f, 1.0f));
}

TEST(ControllerEvaluation, EmptyControllerGivesZeros) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_COLOR));
  // Filled with nonzero values so that the zeros must come from get_value, which has no key to
  // read from.
  float value[4] = {1, 2, 3, 4};
  controller->get_value(value, 10);
  EXPECT_EQ(value[0], 0.0f);
  EXPECT_EQ(value[3], 0.0f);
  EXPECT_EQ(controller->get_start_time(), 0);
  EXPECT_EQ(controller->get_end_time(), 0);
}

TEST(ControllerEvaluation, IntegerControllerStepsAndTruncates) {
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_INT));
  for (const auto& [time, value] : {std::pair{0, 2.7f}, {10, -2.7f}, {20, 1e10f}}) {
    auto* key = dynamic_cast<ValueKeyC*>(controller->add_key(time));
    ASSERT_NE(key, nullptr);
    // The integer type gives its new keys KEY_HOLD, so the test sets no flags and still gets steps
    // between keys.
    EXPECT_EQ(key->get_flags(), KEY_HOLD);
    key->set_value(&value);
  }
  // The fraction is cut towards zero: 2.7 gives 2, and -2.7 gives -2, where rounding down would
  // give -3.
  i32 out = 0;
  controller->get_int(&out, 5);
  EXPECT_EQ(out, 2);
  controller->get_int(&out, 15);
  EXPECT_EQ(out, -2);
  // Values outside the integer range saturate instead of overflowing.
  controller->get_int(&out, 25);
  EXPECT_EQ(out, std::numeric_limits<i32>::max());
}

TEST(ControllerKeys, AddKeyTakesTheCurrentValueAndTypeFlags) {
  auto controller = make_controller(CONTROLLER_FLOAT, ramp());
  // The ramp is 5 at time 50, and the new key takes that value. Its flags follow from the
  // controller type, not from the linear keys on either side.
  KeyC* key = controller->add_key(50);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->get_flags(), KEY_SMOOTH);
  EXPECT_EQ(key->get_time(), 50);
  float value = 0.0f;
  dynamic_cast<ValueKeyC*>(key)->get_value(&value);
  EXPECT_EQ(value, 5.0f);
  ASSERT_EQ(controller->get_key_count(), 3);
  EXPECT_EQ(controller->get_key(1), key);
  EXPECT_EQ(controller->get_key_at_time(50), key);
  // The lookup needs the exact time and does not return the nearest key.
  EXPECT_EQ(controller->get_key_at_time(51), nullptr);

  // Before the first key the new key takes the first key's value.
  KeyC* early = controller->add_key(-20);
  dynamic_cast<ValueKeyC*>(early)->get_value(&value);
  EXPECT_EQ(value, 0.0f);
  EXPECT_EQ(controller->get_key(0), early);
  EXPECT_EQ(controller->get_start_time(), -20);
  EXPECT_EQ(controller->get_end_time(), 100);
}

// Lookups answer with null and deletes do nothing. The largest integer is tried as well because a
// check that adds 1 to the index would overflow on it.
TEST(ControllerKeys, IndexesOutOfRangeAreRefused) {
  auto controller = make_controller(CONTROLLER_FLOAT, ramp());
  EXPECT_EQ(controller->get_key(-1), nullptr);
  EXPECT_EQ(controller->get_key(2), nullptr);
  controller->delete_key(-1);
  controller->delete_key(2);
  controller->delete_key(std::numeric_limits<i32>::max());
  EXPECT_EQ(controller->get_key_count(), 2);
  controller->delete_key(0);
  ASSERT_EQ(controller->get_key_count(), 1);
  // Keys move down after a delete, so the key at 100 is now at index 0.
  EXPECT_EQ(controller->get_key(0)->get_time(), 100);
}

TEST(ControllerKeys, SetTypeSetsTheChannelCount) {
  const std::pair<i32, i32> table[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 0}};
  for (const auto& [type, channels] : table) {
    // Starts with the four channels of a color, so the rows that expect 0 show that the old count
    // is cleared.
    ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_COLOR));
    controller->set_type(type);
    EXPECT_EQ(controller->get_type(), type);
    EXPECT_EQ(controller->get_channel_count(), channels) << type;
  }
  ModulePtr<ControllerC> controller(ControllerC::create_new(CONTROLLER_VECTOR2));
  // An unknown type number is stored, but the channel count stays at the 2 of the type before it.
  controller->set_type(42);
  EXPECT_EQ(controller->get_type(), 42);
  EXPECT_EQ(controller->get_channel_count(), 2);
  ModulePtr<ControllerC> plain(ControllerC::create_new(0));
  EXPECT_EQ(plain->get_before_mode(), RANGE_HOLD);
  EXPECT_EQ(plain->get_after_mode(), RANGE_HOLD);
}

TEST(ControllerKeys, ValueKeysUnderAFileTypeAreNotReadAsFileKeys) {
  // Changing the type of a controller that already has number keys must not make
  // file evaluation read value keys as file keys.
  auto controller = make_controller(CONTROLLER_FLOAT, ramp());
  controller->set_type(CONTROLLER_FILE);
  // Its own address serves as a pointer that is not null and is not dereferenced, so the test sees
  // whether get_file writes null. The 99 below does the same for the local time.
  FileHandleC* file = reinterpret_cast<FileHandleC*>(&file);
  i32 local = 99;
  controller->get_file(&file, &local, 50);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(local, 0);
}

}  // namespace
