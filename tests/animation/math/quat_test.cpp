/*
 * Checks the quaternion type, stored as x, y, z, w, from axis-angle conversion through product and
 * exp to slerp. Tables list hand-worked inputs with expected outputs, including degenerate ones
 * such as a zero angle, a full turn or nearly equal ends, where the general formula would divide
 * by a sine near zero. Two randomised tests then check properties instead of fixed values:
 * conversion there and back, and even speed along a slerp. Comparisons are by component, so the
 * sign of a result is part of what is tested.
 */
#include <cmath>
#include <numbers>
#include <random>

#include <gtest/gtest.h>

#include "tests/animation/math/math_expect.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

TEST(Quat, ThresholdIsTheSingleFloatOfOneMillionth) {
  // The constant has to be a float: a double 1e-6 would differ from this literal once both are
  // compared as doubles.
  EXPECT_EQ(kQuatEpsilon, 9.99999997e-7f);
  EXPECT_EQ(QuatC(), QuatC(0, 0, 0, 1));
}

TEST(Quat, FromAxisAngle) {
  // A quarter turn has a half angle of 45 degrees, where sine and cosine are both about 0.7071, so
  // h serves for both.
  const float h = std::sin(kPi / 4);
  struct Case {
    Vector3C axis;
    float angle;
    QuatC out;
  } cases[] = {
      {{0, 0, 1}, 0, {0, 0, 0, 1}},
      {{0, 0, 1}, kPi, {0, 0, 1, 0}},
      {{0, 2, 0}, kPi / 2, {0, 2 * h, 0, h}},       // the axis is not normalised
      {{1, 0, 0}, -kPi / 2, {-h, 0, 0, h}},
      {{1, 1, 0}, 2 * kPi, {0, 0, 0, -1}},          // a full turn is -identity
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(near_quat(QuatC::from_axis_angle(c.axis, c.angle), c.out))
        << c.axis << " angle " << c.angle;
  }
}

TEST(Quat, ToAxisAngle) {
  // Angles come back between 0 and a full turn instead of being folded to the shorter way: 1.5 pi
  // has w = cos(0.75 pi), about -0.707, and still returns 1.5 pi about the same axis. When the
  // vector part vanishes, the axis falls back to +x.
  struct Case {
    QuatC q;
    Vector3C axis;
    float angle;
  } cases[] = {
      {{0, 0, 0, 1}, {1, 0, 0}, 0},                                   // identity
      {{0, 0, 0, 3}, {1, 0, 0}, 0},                                   // unnormalised identity
      {QuatC::from_axis_angle(0, 0, 1, 1.0f), {0, 0, 1}, 1.0f},
      {QuatC::from_axis_angle(0, 1, 0, 1.0f) * 4.0f, {0, 1, 0}, 1.0f},  // scale ignored
      {QuatC::from_axis_angle(0, 0, 1, 1.5f * kPi), {0, 0, 1}, 1.5f * kPi},  // w < 0
      {{0, 0, 0, -1}, {1, 0, 0}, 2 * kPi},                            // full turn: no axis
      {QuatC::from_axis_angle(0, 1, 0, 1e-7f), {1, 0, 0}, 0},         // below the threshold
  };
  for (const Case& c : cases) {
    // No case expects these starting values, so a path that leaves an output unwritten fails.
    Vector3C axis(9, 9, 9);
    float angle = -1;
    c.q.to_axis_angle(axis, angle);
    EXPECT_TRUE(near3(axis, c.axis, 1e-5f)) << c.q;
    EXPECT_NEAR(angle, c.angle, 1e-5f) << c.q;
  }
}

TEST(Quat, AxisAngleRoundTrip) {
  std::mt19937 rng(3);
  // The range stays clear of zero and of a full turn (about 6.283), where the vector part vanishes
  // and the axis cannot be recovered.
  std::uniform_real_distribution<float> angle(0.01f, 6.2f);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const Vector3C axis = Vector3C(normal(rng), normal(rng), normal(rng)).normalize();
    const float a = angle(rng);
    Vector3C out_axis;
    float out_angle = 0;
    QuatC::from_axis_angle(axis, a).to_axis_angle(out_axis, out_angle);
    EXPECT_NEAR(out_angle, a, 1e-3f);
    EXPECT_TRUE(near3(out_axis, axis, 1e-3f));
  }
}

TEST(Quat, Normalize) {
  EXPECT_TRUE(near_quat(QuatC(1, 2, 2, 4).normalize(), {0.2f, 0.4f, 0.4f, 0.8f}));
  EXPECT_FLOAT_EQ(QuatC(1, 2, 2, 4).length(), 5.0f);
}

TEST(Quat, HamiltonProduct) {
  const QuatC i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0), one(0, 0, 0, 1);
  struct Case {
    QuatC p, q, out;
  } cases[] = {
      {i, j, k}, {j, k, i}, {k, i, j},
      {j, i, -k},                          // not commutative
      {i, i, {0, 0, 0, -1}},
      {one, {1, 2, 3, 4}, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, one, {1, 2, 3, 4}},
      {{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
  };
  // In the last case x = 4*5 + 1*8 + 2*7 - 3*6 = 24 and w = 4*8 - 1*5 - 2*6 - 3*7 = -6. Small
  // integers make the products exact, so no tolerance is needed.
  for (const Case& c : cases) {
    EXPECT_EQ(c.p * c.q, c.out) << c.p << " * " << c.q;
  }
}

// For a vector of length a the result is (v * sin(a) / a, cos(a)), so v carries half the rotation
// angle: length pi/4 gives a quarter turn. The third case has length 0.5, from 0.3 and 0.4.
TEST(Quat, Exp) {
  const float h = std::sin(kPi / 4);
  struct Case {
    Vector3C v;
    QuatC out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0, 1}},
      {{0, 0, kPi / 4}, {0, 0, h, h}},
      {{0.3f, 0, 0.4f}, {0.3f * std::sin(0.5f) / 0.5f, 0, 0.4f * std::sin(0.5f) / 0.5f,
                         std::cos(0.5f)}},
      {{kPi, 0, 0}, {kPi, 0, 0, -1}},   // sin below the threshold: the vector stays as given
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(near_quat(QuatC::exp(c.v), c.out)) << c.v;
  }
}

TEST(Quat, Slerp) {
  const QuatC one(0, 0, 0, 1);
  const QuatC quarter = QuatC::from_axis_angle(0, 0, 1, kPi / 2);
  const QuatC q = QuatC::from_axis_angle(Vector3C(1, 2, 3).normalize(), 0.8f);
  struct Case {
    float t;
    QuatC q1, q2, out;
  } cases[] = {
      {0, one, quarter, one},
      {1, one, quarter, quarter},
      {0.5f, one, quarter, QuatC::from_axis_angle(0, 0, 1, kPi / 4)},
      {0.25f, one, quarter, QuatC::from_axis_angle(0, 0, 1, kPi / 8)},
      // -q is the same rotation: the short way gives q for every t.
      {0, q, -q, q}, {0.3f, q, -q, q}, {0.5f, q, -q, q}, {1, q, -q, q},
      // The long way round is never taken.
      {0.5f, one, -quarter, QuatC::from_axis_angle(0, 0, 1, kPi / 4)},
      // Nearly equal inputs blend linearly and the result is not renormalised.
      {0.5f, one, {0, 0, 1e-4f, 1}, {0, 0, 0.5e-4f, 1}},
      {0.5f, one, {0, 0, 0, 2}, {0, 0, 0, 1.5f}},
  };
  // At t = 1 the result may be the negated second input: from q to -q it is q, since the sign
  // follows the first input. The pair with w of 1 and 2 has a dot product of 2, outside the domain
  // of acos, and still blends to 1.5.
  for (const Case& c : cases) {
    EXPECT_TRUE(near_quat(QuatC::slerp(c.t, c.q1, c.q2), c.out))
        << "t " << c.t << " from " << c.q1 << " to " << c.q2;
  }
}

TEST(Quat, SlerpMovesAtConstantAngularSpeed) {
  std::mt19937 rng(11);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  for (int trial = 0; trial < 100; ++trial) {
    const QuatC a = QuatC(normal(rng), normal(rng), normal(rng), normal(rng)).normalize();
    const QuatC b = QuatC(normal(rng), normal(rng), normal(rng), normal(rng)).normalize();
    // Two unit quaternions lie half the rotation angle apart, hence the factor 2. The absolute
    // value picks the shorter way, as slerp does.
    const float total = 2 * std::acos(std::fabs(a.dot(b)));
    // Close to a dot product of 1, acos turns tiny rounding errors into large angle errors, so
    // short arcs are skipped.
    if (total < 0.05f) {
      continue;
    }
    for (float t : {0.2f, 0.5f, 0.9f}) {
      const QuatC s = QuatC::slerp(t, a, b);
      EXPECT_NEAR(s.length(), 1.0f, 1e-5f);
      // Rounding can lift the dot product just above 1, where acos returns NaN.
      const float travelled = 2 * std::acos(std::fmin(1.0f, std::fabs(a.dot(s))));
      EXPECT_NEAR(travelled, t * total, 2e-3f) << "trial " << trial << " t " << t;
    }
  }
}

}  // namespace
