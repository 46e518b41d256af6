// 3D affine matrix for row vectors: a point p becomes p x M, i.e.
// x' = x*m[0].x + y*m[1].x + z*m[2].x + m[3].x. Rows 0-2 are the linear part, row 3
// the translation; A * B applies A first. Scene nodes and cameras keep these, so the
// layout (a virtual destructor, then four Vector3C rows) is part of the module interface.
#pragma once

#include "animation/math/quat.h"
#include "animation/math/vector3.h"

class Matrix3C {
 public:
  Matrix3C() = default;  // all rows zero
  Matrix3C(const Vector3C& row0, const Vector3C& row1, const Vector3C& row2,
           const Vector3C& row3)
      : m{row0, row1, row2, row3} {}
  Matrix3C(const Matrix3C&) = default;
  Matrix3C& operator=(const Matrix3C&) = default;
  virtual ~Matrix3C() = default;

  bool operator==(const Matrix3C& other) const {
    return m[0] == other.m[0] && m[1] == other.m[1] && m[2] == other.m[2] &&
           m[3] == other.m[3];
  }

  Matrix3C& set_identity();
  // Identity with the translation row set to translation.
  Matrix3C& set_trans(const Vector3C& translation);
  // Identity whose diagonal is scale.
  Matrix3C& set_scale(const Vector3C& scale);
  // The rotation matrix of the unit quaternion q, translation zero.
  Matrix3C& set_rot(const QuatC& q);

  // The inverse affine matrix; a singular linear part gives the identity.
  Matrix3C inverse() const;
  float determinant() const;

  // A x B applies A first, then B.
  Matrix3C operator*(const Matrix3C& other) const;

  // The point p x M (translation applied).
  Vector3C transform_point(const Vector3C& p) const {
    return transform_vector(p) + m[3];
  }
  // The direction v x M without the translation.
  Vector3C transform_vector(const Vector3C& v) const {
    return {v.x * m[0].x + v.y * m[1].x + v.z * m[2].x,
            v.x * m[0].y + v.y * m[1].y + v.z * m[2].y,
            v.x * m[0].z + v.y * m[1].z + v.z * m[2].z};
  }

  Vector3C m[4];
};

inline Vector3C operator*(const Vector3C& p, const Matrix3C& matrix) {
  return matrix.transform_point(p);
}
