/*
 * Converts between quaternions and axis-angle or rotation-vector form, and interpolates between
 * orientations. Angles are halved on the way in and doubled on the way out, and small sines are
 * handled apart because they serve as divisors.
 */
#include "animation/math/quat.h"

#include <algorithm>
#include <cmath>

QuatC QuatC::from_axis_angle(float axis_x, float axis_y, float axis_z, float angle) {
  const float s = std::sin(angle * 0.5f);
  return {axis_x * s, axis_y * s, axis_z * s, std::cos(angle * 0.5f)};
}

void QuatC::to_axis_angle(Vector3C& axis, float& angle) const {
  const QuatC q = normalize();
  // Normalising can leave w an ulp outside [-1, 1], where acos has no value.
  const float half = std::acos(std::clamp(q.w, -1.0f, 1.0f));
  angle = 2.0f * half;
  const float s = std::sin(half);
  if (std::fabs(s) <= kQuatEpsilon) {
    axis = {1.0f, 0.0f, 0.0f};
  } else {
    axis = {q.x / s, q.y / s, q.z / s};
  }
}

QuatC QuatC::exp(const Vector3C& v) {
  const float angle = v.length();
  const float s = std::sin(angle);
  // Keeps the zero vector from reaching 0 / 0 below; it gives (0, 0, 0, 1), the identity.
  if (std::fabs(s) < kQuatEpsilon) {
    return {v.x, v.y, v.z, std::cos(angle)};
  }
  const Vector3C part = v * (s / angle);
  return {part.x, part.y, part.z, std::cos(angle)};
}

QuatC QuatC::slerp(float t, const QuatC& q1, const QuatC& q2) {
  QuatC to = q2;
  float d = q1.dot(q2);
  // q and -q are the same rotation, so flipping one end selects the shorter arc.
  if (d < 0.0f) {
    to = -to;
    d = -d;
  }
  float w1 = 1.0f - t;
  float w2 = t;
  // Nearly equal inputs keep the linear weights, since sin_theta would approach zero. A dot
  // product rounded above 1 also stays out of acos this way.
  if (1.0f - d > kQuatEpsilon) {
    const float theta = std::acos(d);
    const float sin_theta = std::sin(theta);
    w1 = std::sin((1.0f - t) * theta) / sin_theta;
    w2 = std::sin(t * theta) / sin_theta;
  }
  return q1 * w1 + to * w2;
}

QuatC QuatC::normalize() const {
  const float len = length();
  return {x / len, y / len, z / len, w / len};
}

float QuatC::length() const { return std::sqrt(dot(*this)); }
