// Rotation quaternion (x, y, z, w) in single precision: node orientations and rotation
// keys of 3D scenes. Products compose left to right: p * q rotates by p first, then
// by q, matching Matrix3C::set_rot(p * q) == set_rot(p) * set_rot(q) for row vectors.
// Passed by reference between modules; layout: a virtual destructor, then x, y, z, w.
#pragma once

#include "animation/math/vector3.h"

// Small-angle threshold of the quaternion operations (the float 9.99999997e-7).
inline constexpr float kQuatEpsilon = 1e-6f;

class QuatC {
 public:
  QuatC() = default;  // the identity rotation
  QuatC(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  QuatC(const QuatC&) = default;
  QuatC& operator=(const QuatC&) = default;
  virtual ~QuatC() = default;

  bool operator==(const QuatC& other) const {
    return x == other.x && y == other.y && z == other.z && w == other.w;
  }

  // (axis * sin(angle/2), cos(angle/2)); the axis is used as given, not normalised.
  static QuatC from_axis_angle(float axis_x, float axis_y, float axis_z, float angle);
  static QuatC from_axis_angle(const Vector3C& axis, float angle) {
    return from_axis_angle(axis.x, axis.y, axis.z, angle);
  }
  // Axis and angle (radians) of the normalised quaternion; a rotation too small to
  // have an axis gives the axis (1, 0, 0).
  void to_axis_angle(Vector3C& axis, float& angle) const;
  // The exponential of a rotation vector: w = cos|v|, vector part v * sin|v| / |v|
  // (v itself when sin|v| is below the threshold).
  static QuatC exp(const Vector3C& v);
  // Spherical interpolation from q1 (t = 0) to q2 (t = 1) the short way round; the
  // result is not renormalised.
  static QuatC slerp(float t, const QuatC& q1, const QuatC& q2);

  QuatC normalize() const;
  float dot(const QuatC& other) const {
    return x * other.x + y * other.y + z * other.z + w * other.w;
  }
  float length() const;
  QuatC conjugate() const { return {-x, -y, -z, w}; }

  QuatC operator*(const QuatC& q) const {
    return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y + y * q.w + z * q.x - x * q.z,
            w * q.z + z * q.w + x * q.y - y * q.x, w * q.w - x * q.x - y * q.y - z * q.z};
  }
  QuatC operator+(const QuatC& q) const { return {x + q.x, y + q.y, z + q.z, w + q.w}; }
  QuatC operator-(const QuatC& q) const { return {x - q.x, y - q.y, z - q.z, w - q.w}; }
  QuatC operator-() const { return {-x, -y, -z, -w}; }
  QuatC operator*(float scale) const { return {x * scale, y * scale, z * scale, w * scale}; }

  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
};

inline QuatC operator*(float scale, const QuatC& q) { return q * scale; }
