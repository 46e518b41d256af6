// Comparison helpers for the math tests: component-wise closeness with a message that
// shows both values.
#pragma once

#include <cmath>
#include <ostream>

#include <gtest/gtest.h>

#include "animation/math/matrix2.h"
#include "animation/math/matrix3.h"
#include "animation/math/quat.h"
#include "animation/math/vector2.h"
#include "animation/math/vector3.h"

// gtest prints the operands of a failed EXPECT_EQ through operator<<; without one it falls back to
// dumping raw bytes.
inline std::ostream& operator<<(std::ostream& os, const Vector2C& v) {
  return os << "(" << v.x << ", " << v.y << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Vector3C& v) {
  return os << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}
inline std::ostream& operator<<(std::ostream& os, const QuatC& q) {
  return os << "(" << q.x << ", " << q.y << ", " << q.z << ", " << q.w << ")";
}
inline std::ostream& operator<<(std::ostream& os, const Matrix3C& m) {
  return os << "[" << m.m[0] << " " << m.m[1] << " " << m.m[2] << " " << m.m[3] << "]";
}
inline std::ostream& operator<<(std::ostream& os, const Matrix2C& m) {
  return os << "[" << m.m[0] << " " << m.m[1] << " " << m.m[2] << "]";
}

// The tolerance is absolute and inclusive. A NaN on either side compares false and so counts as
// not close, and so do two equal infinities, because their difference is NaN.
inline bool close(float a, float b, float tolerance) { return std::fabs(a - b) <= tolerance; }

// The default suits values around 1. Floats near 100 are already about 7.6e-6 apart, so larger
// coordinates need a tolerance passed in.
inline ::testing::AssertionResult near3(const Vector3C& actual, const Vector3C& expected,
                                        float tolerance = 1e-6f) {
  if (close(actual.x, expected.x, tolerance) && close(actual.y, expected.y, tolerance) &&
      close(actual.z, expected.z, tolerance)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation.
inline ::testing::AssertionResult near_quat(const QuatC& actual, const QuatC& expected,
                                            float tolerance = 1e-6f) {
  if (close(actual.x, expected.x, tolerance) && close(actual.y, expected.y, tolerance) &&
      close(actual.z, expected.z, tolerance) && close(actual.w, expected.w, tolerance)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << actual << " is not " << expected;
}

// Has no default tolerance, so each caller must pick one for its magnitudes. The first row that
// differs ends the check, and the message prints both whole matrices instead of near3's single
// row.
inline ::testing::AssertionResult near_matrix(const Matrix3C& actual, const Matrix3C& expected,
                                              float tolerance) {
  for (int i = 0; i < 4; ++i) {
    if (!near3(actual.m[i], expected.m[i], tolerance)) {
      return ::testing::AssertionFailure() << actual << " is not " << expected;
    }
  }
  return ::testing::AssertionSuccess();
}
