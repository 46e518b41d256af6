#include "wzr/tracks/rotation_track.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "animation/math/math_constants.h"
#include "wzr/tracks/spline.h"

namespace {

// A whole turn and its inverse as stored rotation keys have always been reduced by
// (2 pi to ten decimals, not the nearest double).
constexpr double kKeyTurn = 6.2831853072;
constexpr double kInverseTwoPi = 0.15915494309137826;

// Half the rotation a key adds, folded into (-pi/2, pi/2]; a key with whole turns
// counts as a quarter turn.
float half_angle(const RotationKeyC& key) {
  if (key.turns != 0) {
    return kHalfPi;
  }
  float half = key.angle / 2.0f;
  // Subtracting pi from the half angle negates the quaternion but keeps the orientation: an angle
  // of 4.712 has half 2.356, which becomes -0.785, a quarter turn back.
  if (half >= 1.5707963268) {
    half -= kPi;
  }
  return half;
}

// Spherical interpolation along the arc from q1 to q2 as their signs give it. The
// whole-turn segments interpolate between orientations half a turn apart, which are
// a right angle apart as quaternions: the shorter way is then decided by rounding,
// while the signs of the ends say which way the node turns.
QuatC slerp_along(float t, const QuatC& q1, const QuatC& q2) {
  const float d = q1.dot(q2);
  // Rounding can push d just past 1, where acos gives NaN.
  const float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
  const float sin_theta = std::sin(theta);
  if (sin_theta < 1e-4f) {
    return QuatC::slerp(t, q1, q2);
  }
  return q1 * (std::sin((1.0f - t) * theta) / sin_theta) + q2 * (std::sin(t * theta) / sin_theta);
}

}  // namespace

void RotationTrackC::prepare(bool reduce_turns) {
  for (RotationKeyC& key : keys_) {
    if (key.angle < 0.0f) {
      key.angle = -key.angle;
      key.axis = -key.axis;
    }
  }
  if (reduce_turns) {
    for (std::size_t i = 1; i < keys_.size(); ++i) {
      RotationKeyC& key = keys_[i];
      const double turns = std::floor(key.angle * kInverseTwoPi);
      // Angles too large for a count of turns are left as they are.
      if (std::isfinite(turns) && turns <= std::numeric_limits<std::int32_t>::max()) {
        key.turns = static_cast<std::int32_t>(turns);
        key.angle = static_cast<float>(key.angle - key.turns * kKeyTurn);
      }
    }
  }
  for (std::size_t i = 0; i < keys_.size(); ++i) {
    RotationKeyC& key = keys_[i];
    const QuatC relative = QuatC::from_axis_angle(key.axis, key.angle);
    key.value = i == 0 ? relative : keys_[i - 1].value * relative;
  }
  const std::size_t n = keys_.size();
  if (n < 2) {
    return;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    prepare_controls(i, &keys_[i - 1], &keys_[i + 1]);
  }
  const bool closed_before = before_ == TRACK_CYCLE && n >= 3;
  const bool closed_after = after_ == TRACK_CYCLE && n >= 3;
  prepare_controls(0, closed_before ? &keys_[n - 1] : nullptr, &keys_[1]);
  prepare_controls(n - 1, &keys_[n - 2], closed_after ? &keys_[0] : nullptr);
}

void RotationTrackC::prepare_controls(std::size_t i, const RotationKeyC* previous,
                                      const RotationKeyC* next) {
  RotationKeyC& key = keys_[i];
  Vector3C log_in;
  Vector3C log_out;
  if (previous != nullptr) {
    log_in = key.axis * half_angle(key);
  }
  if (next != nullptr) {
    log_out = next->axis * half_angle(*next);
  }
  if (previous == nullptr) {
    log_in = log_out;
  }
  if (next == nullptr) {
    log_out = log_in;
  }
  const float t = key.tension;
  const float c = key.continuity;
  const float b = key.bias;
  float g = 1.0f;
  float d = 1.0f;
  // Uneven spacing scales the two sides: with keys at 0, 10 and 40, the middle one gets g0 = 0.5
  // and d0 = 1.5. A continuity of 1 or -1 brings both factors to 1.
  if (previous != nullptr && next != nullptr) {
    const float span = static_cast<float>(static_cast<std::int64_t>(next->time) - previous->time);
    const float before = static_cast<float>(static_cast<std::int64_t>(key.time) - previous->time);
    const float after = static_cast<float>(static_cast<std::int64_t>(next->time) - key.time);
    const float ac = std::fabs(c);
    const float g0 = 2.0f * before / span;
    const float d0 = 2.0f * after / span;
    g = ac + g0 - ac * g0;
    d = ac + d0 - ac * d0;
  }
  // With tension, continuity and bias 0 and g = d = 1, both tangents are (log_in - log_out) / 4,
  // so equal rotations on both sides put the controls on the key itself.
  const Vector3C tangent_out =
      (log_in * ((1 - t) * (1 + c) * (1 + b) / 2 * d) +
       log_out * ((1 - t) * (1 - c) * (1 - b) / 2 * d - 1)) *
      0.5f;
  const Vector3C tangent_in =
      (log_in * (1 - (1 - t) * (1 - c) * (1 + b) / 2 * g) -
       log_out * ((1 - t) * (1 + c) * (1 - b) / 2 * g)) *
      0.5f;
  key.out_control = key.value * QuatC::exp(tangent_out);
  key.in_control = key.value * QuatC::exp(tangent_in);
}

QuatC RotationTrackC::evaluate(std::int32_t time) const {
  if (keys_.empty()) {
    return QuatC();
  }
  if (keys_.size() == 1) {
    return keys_.front().value;
  }
  const wzr::TrackSegment segment = wzr::locate_segment(keys_, before_, after_, time);
  if (!segment.inside) {
    return keys_[segment.key].value;
  }
  const RotationKeyC& from = keys_[segment.key - 1];
  const RotationKeyC& to = keys_[segment.key];
  const float u = segment.u;
  const QuatC& q0 = from.value;
  const QuatC& q1 = to.value;
  if (interpolation_ == TRACK_LINEAR) {
    return QuatC::slerp(u, q0, q1);
  }
  const QuatC& a0 = from.out_control;
  const QuatC& b1 = to.in_control;
  if (to.turns == 0) {
    const QuatC along = q0 * QuatC::from_axis_angle(to.axis, u * to.angle);
    const QuatC control = QuatC::slerp(u, a0, b1);
    return QuatC::slerp(2.0f * u * (1.0f - u), along, control);
  }
  // Whole turns: spline blending in the first and last half turn, constant speed
  // in between.
  const float theta = static_cast<float>(to.angle + kKeyTurn * to.turns);
  const float v = kPi / theta;
  const float x = 1.0f - v;
  if (u < v) {
    const QuatC half_turn = q0 * QuatC::from_axis_angle(to.axis, kPi);
    const float w = u / v;
    return QuatC::slerp(2.0f * w * (1.0f - w), slerp_along(w, q0, half_turn),
                        slerp_along(w, a0, half_turn));
  }
  if (u <= x) {
    const float w = (u - v) / (x - v);
    const float angle =
        static_cast<float>(std::fmod(static_cast<double>(kPi + w * (theta - 2.0f * kPi)), kKeyTurn));
    return q0 * QuatC::from_axis_angle(to.axis, angle);
  }
  QuatC spun = q0 * QuatC::from_axis_angle(to.axis, x * theta);
  if (to.turns % 2 != 0) {
    spun = -spun;
  }
  const float w = (u - x) / v;
  return QuatC::slerp(2.0f * w * (1.0f - w), slerp_along(w, spun, q1),
                      slerp_along(w, spun, b1));
}
