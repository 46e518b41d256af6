/*
 * Checks keyframe tracks for floats, points, rotations and morph weights against values worked out
 * by hand. Most tests follow one path: add keys, set the loop and interpolation modes, call
 * prepare to derive tangents or split off whole turns, then evaluate at integer times. Morph
 * tracks are evaluated here without a prepare step. The last tests send tracks through an
 * in-memory chunk file and compare the loaded copy with the source, or feed the loader a broken
 * record. Small helpers build keys, compare quaternions and wrap a track in a chunk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/math/math_constants.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "wzr/tracks/float_track.h"
#include "wzr/tracks/morph_track.h"
#include "wzr/tracks/point3_track.h"
#include "wzr/tracks/rotation_track.h"
#include "wzr/tracks/spline.h"

namespace {

// Returns the track, not the key, so calls can be nested. The innermost call runs first, so its
// key is appended first.
FloatTrackC& add_key(FloatTrackC& track, std::int32_t time, float value) {
  FloatKeyC& key = track.new_key();
  key.time = time;
  key.value = value;
  return track;
}

// Same rotation, or the same rotation with all signs flipped.
void expect_same_rotation(const QuatC& a, const QuatC& b, const char* what) {
  // The dot product of two unit quaternions is the cosine of half the angle between them, and q
  // and -q are the same rotation, hence fabs. A tolerance of 1e-5 lets through about 0.009 rad,
  // half a degree.
  const float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  EXPECT_NEAR(d, 1.0f, 1e-5f) << what << ": (" << a.x << ", " << a.y << ", " << a.z << ", " << a.w
                              << ") against (" << b.x << ", " << b.y << ", " << b.z << ", " << b.w
                              << ")";
}

TEST(EaseCurve, Table) {
  struct Case {
    // a is the share of the segment spent speeding up and b the share spent slowing down. In the
    // segment test below they come from the first key's ease_out and the second key's ease_in.
    float u, a, b, expected;
  };
  const Case cases[] = {
      {0.25f, 0.0f, 0.0f, 0.25f},      // no ease
      {0.0f, 0.5f, 0.5f, 0.0f},        // ends stay
      {1.0f, 0.5f, 0.5f, 1.0f},
      {0.25f, 0.5f, 0.5f, 0.125f},     // accelerating part: u*u*k/a with k = 1
      {0.75f, 0.5f, 0.5f, 0.875f},     // decelerating part
      {0.5f, 0.2f, 0.0f, 0.8f / 1.8f},  // constant speed part: k*(2u - a)
      {0.25f, 1.5f, 0.5f, 0.0625f / 0.75f},  // sum 2 is scaled to (0.75, 0.25)
      {0.9f, 1.5f, 0.5f, 1.0f - 0.01f / 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(wzr::ease_curve(c.u, c.a, c.b), c.expected)
        << "u " << c.u << " ease " << c.a << ", " << c.b;
  }
}

TEST(FloatTrack, EvaluatesHandComputedValues) {
  // Keys (0, 0), (100, 10), (200, 0) with zero TCB: tangents out0 = 15, in1 = out1 = 0,
  // in2 = -15, so the midpoints are 0.5*10 + 0.125*15 = 6.875.
  FloatTrackC track;
  // The keys go in as 200, 0, 100 on purpose. sort_keys has to run before prepare, because each
  // tangent is computed from the neighbouring keys in time order.
  add_key(add_key(add_key(track, 200, 0.0f), 0, 0.0f), 100, 10.0f);
  track.sort_keys();
  track.prepare();
  struct Case {
    std::int32_t time;
    float value;
  };
  // Times before the first key and after the last hold the end values, since no loop mode is set.
  const Case cases[] = {{-50, 0.0f}, {0, 0.0f}, {50, 6.875f}, {100, 10.0f},
                        {150, 6.875f}, {200, 0.0f}, {1000, 0.0f}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(track.evaluate(c.time), c.value) << "at " << c.time;
  }
  // Switching after prepare is enough, as linear blending needs no tangents. At 175 the second
  // segment is three quarters done: 10 - 0.75 * 10 = 2.5.
  track.set_interpolation(TRACK_LINEAR);
  EXPECT_FLOAT_EQ(track.evaluate(25), 2.5f);
  EXPECT_FLOAT_EQ(track.evaluate(175), 2.5f);
}

TEST(FloatTrack, LoopsBeforeAndAfter) {
  FloatTrackC track;
  // The first key is at 100, not 0, so a wrap that forgets to subtract the first time gives a
  // wrong answer. The span is 200: 450 maps to 100 + 350 mod 200 = 250, and 50 maps to 300 + (-50)
  // = 250.
  add_key(add_key(add_key(track, 100, 1.0f), 150, 7.0f), 300, -2.0f);
  track.set_after(TRACK_LOOP);
  track.set_before(TRACK_LOOP);
  track.prepare();
  // After: t -> first + (t - first) mod span; before: last + (t - first) mod span.
  EXPECT_EQ(track.evaluate(450), track.evaluate(250));
  EXPECT_EQ(track.evaluate(50), track.evaluate(250));
  // Time 250 must not share the last key's value, or a track that merely held its end would pass
  // the check for 450.
  EXPECT_NE(track.evaluate(250), track.evaluate(300));

  FloatTrackC simple;
  add_key(add_key(simple, 0, 0.0f), 100, 10.0f);
  simple.set_after(TRACK_LOOP);
  simple.prepare();
  // Two keys with zero TCB get both tangents equal to the difference, 10, so the curve is a
  // straight line and its middle is 5.
  EXPECT_FLOAT_EQ(simple.evaluate(50), 5.0f);
  EXPECT_EQ(simple.evaluate(250), simple.evaluate(50));

  // Hold mode gives the end keys exactly.
  FloatTrackC hold;
  add_key(add_key(hold, 10, 0.3f), 20, 0.9f);
  hold.prepare();
  // Exact equality is intended: outside the keys the stored value is returned without blending.
  // The large times also show that far-off input does not overflow into a wrong segment.
  EXPECT_EQ(hold.evaluate(-1000000), 0.3f);
  EXPECT_EQ(hold.evaluate(2000000000), 0.9f);
}

TEST(FloatTrack, KeysAtOneTimeNeverDivideByZero) {
  FloatTrackC track;
  // Both the track's span and its one segment have length zero here, so a wrap by the span or a
  // division by the segment length would fail. The samples lie before, on and after the shared
  // time.
  add_key(add_key(track, 5, 1.0f), 5, 2.0f);
  track.set_before(TRACK_LOOP);
  track.set_after(TRACK_CYCLE);
  track.prepare();
  EXPECT_TRUE(std::isfinite(track.evaluate(0)));
  EXPECT_TRUE(std::isfinite(track.evaluate(5)));
  EXPECT_TRUE(std::isfinite(track.evaluate(9)));
}

TEST(FloatTrack, TwoKeyTrackIgnoresTheCyclicSetting) {
  FloatTrackC open;
  FloatTrackC closed;
  // Both tracks get identical keys, so a difference in the samples below can come only from the
  // cycle modes. These are set before prepare, where they could affect the tangents.
  for (FloatTrackC* track : {&open, &closed}) {
    FloatKeyC& a = track->new_key();
    a.time = 0;
    a.value = 1.0f;
    a.tension = 0.25f;
    FloatKeyC& b = track->new_key();
    b.time = 60;
    b.value = 4.0f;
  }
  closed.set_before(TRACK_CYCLE);
  closed.set_after(TRACK_CYCLE);
  open.prepare();
  closed.prepare();
  for (std::int32_t t = 0; t <= 60; t += 7) {
    EXPECT_EQ(open.evaluate(t), closed.evaluate(t)) << t;
  }
  // Two keys: out0 = (P1 - P0)(1 - tension0) = 2.25, in1 = 3.
  EXPECT_FLOAT_EQ(open.get_key(0)->out_tangent, 2.25f);
  EXPECT_FLOAT_EQ(open.get_key(1)->in_tangent, 3.0f);
}

TEST(FloatTrack, EaseAppliesToTheSegment) {
  FloatTrackC track;
  add_key(add_key(track, 0, 0.0f), 100, 10.0f);
  track.get_key(0)->ease_out = 0.5f;
  track.get_key(1)->ease_in = 0.5f;
  track.set_interpolation(TRACK_LINEAR);
  track.prepare();
  // Linear interpolation leaves the ease as the one thing bending the curve. With both eases 0.5,
  // u = 0.25 becomes 0.125, giving 1.25, and u = 0.75 becomes 0.875, giving 8.75.
  EXPECT_FLOAT_EQ(track.evaluate(25), 1.25f);
  EXPECT_FLOAT_EQ(track.evaluate(75), 8.75f);
}

TEST(Point3Track, ComponentWise) {
  Point3TrackC track;
  const Vector3C values[] = {{0, 0, 0}, {10, -10, 2}, {0, 0, 4}};
  const std::int32_t times[] = {0, 100, 200};
  for (int i = 0; i < 3; ++i) {
    Point3KeyC& key = track.new_key();
    key.time = times[i];
    key.value = values[i];
  }
  track.prepare();
  const Vector3C mid = track.evaluate(50);
  EXPECT_FLOAT_EQ(mid.x, 6.875f);
  EXPECT_FLOAT_EQ(mid.y, -6.875f);
  // z: out0 = (3*2 - in1)/2 with in1 = (dx + dp)/2 = 2 -> 2; 0.5*2 + 0.125*2 - 0.125*2 = 1.
  EXPECT_FLOAT_EQ(mid.z, 1.0f);
  // A track without keys evaluates to the origin.
  EXPECT_EQ(Point3TrackC().evaluate(5), Vector3C(0, 0, 0));
}

// Returns the key so the caller can go on to set its tension or ease. The angle is in radians and
// counts from the previous key's orientation, not from a fixed frame.
RotationKeyC& add_rotation(RotationTrackC& track, std::int32_t time, Vector3C axis, float angle) {
  RotationKeyC& key = track.new_key();
  key.time = time;
  key.axis = axis;
  key.angle = angle;
  return key;
}

TEST(RotationTrack, TwoAndAHalfTurnsSpinAtConstantSpeed) {
  RotationTrackC track;
  add_rotation(track, 0, {0, 0, 1}, 0.0f);
  add_rotation(track, 100, {0, 0, 1}, 5.0f * kPi);
  track.sort_keys();
  track.prepare(true);
  // prepare splits 5 pi into two whole turns and a remainder of pi, and the key's angle then holds
  // just the remainder. A quaternion alone cannot record whole turns, so they need their own
  // count.
  EXPECT_EQ(track.get_key(1)->turns, 2);
  EXPECT_NEAR(track.get_key(1)->angle, kPi, 1e-5f);
  // u of the segment -> 2.5 turns * u, so a quarter turn at u = 0.5 and so on.
  struct Case {
    std::int32_t time;
    float turns;
  };
  const Case cases[] = {{0, 0.0f}, {20, 0.5f}, {30, 0.75f}, {40, 1.0f},
                        {50, 1.25f}, {80, 2.0f}, {100, 2.5f}};
  for (const Case& c : cases) {
    expect_same_rotation(track.evaluate(c.time),
                         QuatC::from_axis_angle(0, 0, 1, c.turns * 2.0f * kPi),
                         ("time " + std::to_string(c.time)).c_str());
  }
}

// A key of several turns spins the node through its whole angle, one way, at constant
// speed: with the default spline settings the relative rotation at u is u times the
// key's angle, also inside the first and last half turn, where the spline blends.
TEST(RotationTrack, WholeTurnsRunForwardThroughTheWholeSegment) {
  struct Case {
    const char* what;
    float angle;
    float start;  // the first key's angle about x
  };
  const Case cases[] = {
      {"2.5 turns", 5.0f * kPi, 0.0f},
      {"7 rad, one turn and a bit", 7.0f, 0.0f},
      {"10 rad", 10.0f, 0.0f},
      {"13 rad, two turns and a bit", 13.0f, 0.0f},
      {"20 rad, three turns and a bit", 20.0f, 0.0f},
      {"just over one turn", 2.0f * kPi + 0.05f, 0.0f},
      {"3.5 turns from a tilted start", 7.0f * kPi, 0.7f},
  };
  constexpr std::int32_t kSpan = 1000;
  for (const Case& c : cases) {
    RotationTrackC track;
    add_rotation(track, 0, {1, 0, 0}, c.start);
    add_rotation(track, kSpan, {0, 0, 1}, c.angle);
    track.sort_keys();
    track.prepare(true);
    // Guards the cases themselves: each angle must exceed one turn, otherwise the whole-turn path
    // would go untested.
    ASSERT_GT(track.get_key(1)->turns, 0) << c.what;
    const QuatC start_inverse = QuatC::from_axis_angle(1, 0, 0, -c.start);
    for (std::int32_t t = 0; t <= kSpan; t += 5) {
      const float u = static_cast<float>(t) / kSpan;
      // Each key's rotation is multiplied on the right of the previous orientation, so the inverse
      // of the start on the left leaves the second key's own part.
      const QuatC relative = start_inverse * track.evaluate(t);
      const QuatC expected = QuatC::from_axis_angle(0, 0, 1, u * c.angle);
      // Tests the tolerance first and stops at the first bad sample, so a broken case reports one
      // time instead of up to 201.
      if (std::fabs(relative.dot(expected)) < 1.0f - 1e-5f) {
        expect_same_rotation(relative, expected,
                             (std::string(c.what) + ", first wrong at time " + std::to_string(t)).c_str());
        break;
      }
    }
  }
}

// Whatever the spline settings of the keys, a 13 rad key turns the node forward at
// every step and ends exactly 13 rad on.
TEST(RotationTrack, WholeTurnsNeverRunBackwardsWithSplineSettings) {
  struct Case {
    float tension, continuity, bias;
  };
  const Case cases[] = {{0.5f, 0.0f, 0.0f},  {-0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f},
                        {0.0f, -0.5f, 0.0f}, {0.0f, 0.0f, 0.5f},  {0.0f, 0.0f, -0.5f},
                        {0.5f, -0.5f, 0.5f}};
  for (const Case& c : cases) {
    RotationTrackC track;
    add_rotation(track, 0, {0, 0, 1}, 0.3f);
    add_rotation(track, 1000, {0, 0, 1}, 13.0f);
    // Both keys need the settings, since the segment is shaped by the outgoing side of the first
    // and the incoming side of the second.
    for (std::int32_t k = 0; k < track.get_key_count(); ++k) {
      RotationKeyC* key = track.get_key(k);
      key->tension = c.tension;
      key->continuity = c.continuity;
      key->bias = c.bias;
    }
    track.prepare(true);
    float previous = 0.3f;
    float turned = 0.0f;
    for (std::int32_t t = 1; t <= 1000; ++t) {
      const QuatC q = track.evaluate(t);
      const float angle = 2.0f * std::atan2(q.z, q.w);
      // The angle from atan2 jumps by multiples of 2 pi, also when the quaternion changes sign.
      // remainder folds the difference into -pi to pi: from 6.28 to -6.27 is -12.55, which becomes
      // about +0.016. This works because a true step is far below pi, on average 0.013.
      const float step = std::remainder(angle - previous, 2.0f * kPi);
      ASSERT_GT(step, 0.0f) << "tension " << c.tension << " continuity " << c.continuity
                            << " bias " << c.bias << " at time " << t;
      turned += step;
      previous = angle;
    }
    // The sum starts at the first key's 0.3, so it must equal the second key's own angle.
    EXPECT_NEAR(turned, 13.0f, 1e-3f);
  }
}

TEST(RotationTrack, NegativeAngleIsThePositiveAngleAboutTheNegatedAxis) {
  RotationTrackC negative;
  RotationTrackC positive;
  add_rotation(negative, 0, {0, 1, 0}, 0.3f);
  add_rotation(negative, 50, {0, 1, 0}, -1.2f);
  add_rotation(negative, 90, {1, 0, 0}, -0.4f);
  add_rotation(positive, 0, {0, 1, 0}, 0.3f);
  add_rotation(positive, 50, {0, -1, 0}, 1.2f);
  add_rotation(positive, 90, {-1, 0, 0}, 0.4f);
  negative.prepare(true);
  positive.prepare(true);
  for (std::int32_t t = -10; t <= 100; t += 5) {
    const QuatC a = negative.evaluate(t);
    const QuatC b = positive.evaluate(t);
    // Compares components rather than rotations, so the sign of the quaternion has to agree too.
    // The range from -10 to 100 reaches past both end keys.
    EXPECT_FLOAT_EQ(a.x, b.x) << t;
    EXPECT_FLOAT_EQ(a.y, b.y) << t;
    EXPECT_FLOAT_EQ(a.z, b.z) << t;
    EXPECT_FLOAT_EQ(a.w, b.w) << t;
  }
}

TEST(RotationTrack, KeysAccumulateAndInterpolate) {
  RotationTrackC track;
  add_rotation(track, 0, {0, 0, 1}, 0.0f);
  add_rotation(track, 100, {0, 0, 1}, kPi / 2);
  add_rotation(track, 200, {0, 0, 1}, kPi / 2);
  track.prepare(true);
  // Each key turns on from the previous orientation.
  expect_same_rotation(track.get_key(2)->value, QuatC::from_axis_angle(0, 0, 1, kPi), "value");
  expect_same_rotation(track.evaluate(50), QuatC::from_axis_angle(0, 0, 1, kPi / 4), "TCB");
  track.set_interpolation(TRACK_LINEAR);
  // Halfway between the accumulated orientations of 90 and 180 degrees, so 135.
  expect_same_rotation(track.evaluate(150), QuatC::from_axis_angle(0, 0, 1, 3 * kPi / 4), "linear");
  const QuatC none = RotationTrackC().evaluate(10);
  EXPECT_EQ(none, QuatC());
}

TEST(MorphTrack, WeightsAgainstHandComputedValues) {
  MorphTrackC track;
  // With no keys the first target gets the full weight; with one key, below, that key's weights
  // apply at any time.
  EXPECT_EQ(track.evaluate_weights(5, 2), (std::vector<float>{1.0f, 0.0f}));

  MorphKeyC& a = track.new_key();
  a.time = 0;
  a.weights = {1.0f, 0.0f};
  EXPECT_EQ(track.evaluate_weights(77, 2), (std::vector<float>{1.0f, 0.0f}));
  MorphKeyC& b = track.new_key();
  b.time = 100;
  b.weights = {0.0f, 1.0f};
  struct Case {
    std::int32_t time;
    std::vector<float> weights;
  };
  const std::vector<Case> two = {{-10, {1.0f, 0.0f}},
                                 {0, {1.0f, 0.0f}},
                                 {25, {0.75f, 0.25f}},
                                 {100, {0.0f, 1.0f}},
                                 {300, {0.0f, 1.0f}}};
  for (const Case& c : two) {
    EXPECT_EQ(track.evaluate_weights(c.time, 2), c.weights) << c.time;
  }

  MorphTrackC three;
  const std::int32_t times[] = {0, 100, 200};
  for (int i = 0; i < 3; ++i) {
    MorphKeyC& key = three.new_key();
    key.time = times[i];
    key.weights.assign(3, 0.0f);
    // Each key gives full weight to its own target, so the evaluated weights show directly how
    // much every key contributes.
    key.weights[static_cast<std::size_t>(i)] = 1.0f;
  }
  three.get_key(1)->in_weight_incoming = 0.5f;
  three.get_key(1)->in_weight_outgoing = 0.25f;
  // First segment at x = 0.5: a = 0.0625, d = -0.1875.
  const std::vector<float> w = three.evaluate_weights(50, 3);
  EXPECT_FLOAT_EQ(w[0], 0.40625f);
  EXPECT_FLOAT_EQ(w[1], 0.640625f);
  // The third target belongs to the next segment, yet the middle key's in_weight_outgoing pulls it
  // in: -0.1875 * 0.25 = -0.046875. Weights may go negative, but the three still sum to 1.
  EXPECT_FLOAT_EQ(w[2], -0.046875f);
  // A key with fewer weights adds nothing for the missing targets.
  three.get_key(0)->weights.resize(1);
  EXPECT_EQ(three.evaluate_weights(0, 4), (std::vector<float>{1.0f, 0.0f, 0.0f, 0.0f}));
}

TEST(MorphTrack, TargetsShorterThanTheMeshAddNothing) {
  MorphTrackC track;
  MorphKeyC& key = track.new_key();
  key.weights = {0.5f, 0.5f};
  const MorphTargetList targets = {{{1, 0, 0}, {2, 0, 0}}, {{0, 1, 0}}};
  // The starting value 9 shows that evaluate overwrites the vertices instead of adding to them.
  // Vertex 1 gets 0.5 * 2 = 1 from the first target and nothing from the second, which has one
  // point.
  std::vector<Vector3C> vertices(2, Vector3C(9, 9, 9));
  track.evaluate(0, targets, vertices.data(), vertices.size());
  EXPECT_EQ(vertices[0], Vector3C(0.5f, 0.5f, 0.0f));
  EXPECT_EQ(vertices[1], Vector3C(1.0f, 0.0f, 0.0f));
}

// Puts the track's own chunks inside an outer chunk, which load_track opens before it hands over
// the loader. The bytes are taken after close, once the file is complete. Checks use EXPECT
// because ASSERT cannot be used in a function that returns a value.
template <typename TrackT>
std::vector<std::uint8_t> save_track(const TrackT& track) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "TRK", 3);
  saver.begin_chunk(0x10, 1);
  track.save(&saver);
  saver.end_chunk();
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

// Returns the track's own load result, 0 on success, so that callers can also test for a failure.
template <typename TrackT>
u32 load_track(const std::vector<std::uint8_t>& bytes, TrackT& track) {
  MemoryChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "TRK", 3), 0u);
  EXPECT_EQ(loader.open_chunk(), 0u);
  return track.load(&loader);
}

TEST(Tracks, StoredAndLoaded) {
  RotationTrackC rotation;
  RotationKeyC& k0 = add_rotation(rotation, 0, {0, 0, 1}, 0.2f);
  k0.tension = 0.5f;
  RotationKeyC& k1 = add_rotation(rotation, 80, {0, 1, 0}, 9.0f);
  k1.ease_in = 0.3f;
  add_rotation(rotation, 160, {1, 0, 0}, -1.0f);
  rotation.set_after(TRACK_CYCLE);
  rotation.prepare(true);
  RotationTrackC loaded;
  // The track is saved after prepare and the copy is evaluated without another call to it, so load
  // must leave it ready. 9 rad must come back as one turn plus about 2.72.
  EXPECT_EQ(load_track(save_track(rotation), loaded), 0u);
  ASSERT_EQ(loaded.get_key_count(), 3);
  EXPECT_EQ(loaded.get_key(1)->turns, 1);
  EXPECT_EQ(loaded.get_after(), TRACK_CYCLE);
  // The keys span 160, so these times run from before the first key through more than two cycles
  // after it.
  for (std::int32_t t = -20; t <= 400; t += 13) {
    const QuatC a = rotation.evaluate(t);
    const QuatC b = loaded.evaluate(t);
    EXPECT_FLOAT_EQ(a.x, b.x) << t;
    EXPECT_FLOAT_EQ(a.w, b.w) << t;
  }

  MorphTrackC morph;
  MorphKeyC& m = morph.new_key();
  m.time = 7;
  m.tension = 0.1f;
  m.out_weight_outgoing = 0.4f;
  m.weights = {0.25f, 0.5f, 0.75f};
  MorphTrackC morph_loaded;
  EXPECT_EQ(load_track(save_track(morph), morph_loaded), 0u);
  ASSERT_EQ(morph_loaded.get_key_count(), 1);
  EXPECT_EQ(morph_loaded.get_key(0)->weights, m.weights);
  EXPECT_EQ(morph_loaded.get_key(0)->out_weight_outgoing, 0.4f);
  EXPECT_EQ(morph_loaded.get_key(0)->time, 7);

  FloatTrackC roll;
  add_key(add_key(roll, 0, 1.0f), 30, 2.0f);
  roll.set_interpolation(TRACK_LINEAR);
  FloatTrackC roll_loaded;
  EXPECT_EQ(load_track(save_track(roll), roll_loaded), 0u);
  EXPECT_EQ(roll_loaded.get_interpolation(), TRACK_LINEAR);
  EXPECT_EQ(roll_loaded.evaluate(15), 1.5f);
}

TEST(Tracks, DamagedRecordsStopTheLoad) {
  // A morph key announcing 1000 weights but holding two.
  MemoryChunkSaverC saver;
  saver.open(nullptr, "TRK", 3);
  saver.begin_chunk(0x10, 1);
  saver.begin_chunk(0x2000, 1);
  const std::uint8_t version = 1;
  saver.write(&version, 1);
  const float fields[8] = {};
  saver.write(fields, sizeof fields);
  // The record is written by hand because the track's own save would not produce a false count.
  // 1000 weights would need 4000 bytes, but 8 follow before the chunk ends.
  const std::uint16_t count = 1000;
  saver.write(&count, 2);
  const float weights[2] = {0.5f, 0.5f};
  saver.write(weights, sizeof weights);
  saver.end_chunk();
  saver.end_chunk();
  ASSERT_EQ(saver.close(), 0u);
  MorphTrackC loaded;
  EXPECT_EQ(load_track(saver.get_bytes(), loaded), 5u);
  // The failed key must not stay behind half filled, so the track is still empty after the error.
  EXPECT_EQ(loaded.get_key_count(), 0);
}

}  // namespace
