// 2D affine matrix for row vectors: a point p becomes p x M, i.e.
// x' = x*m[0].x + y*m[1].x + m[2].x. Rows 0 and 1 are the linear part, row 2 the
// translation. Effects hand these across modules (get_transform_matrix), so the layout
// (a virtual destructor, then three Vector2C rows) is part of the module interface.
#pragma once

#include "animation/math/vector2.h"

class Matrix2C {
 public:
  Matrix2C() = default;  // all rows zero
  Matrix2C(const Vector2C& row0, const Vector2C& row1, const Vector2C& row2)
      : m{row0, row1, row2} {}
  Matrix2C(const Matrix2C&) = default;
  Matrix2C& operator=(const Matrix2C&) = default;
  virtual ~Matrix2C() = default;

  bool operator==(const Matrix2C& other) const {
    return m[0] == other.m[0] && m[1] == other.m[1] && m[2] == other.m[2];
  }

  Matrix2C& set_identity();
  // Identity with the translation row set to translation.
  Matrix2C& set_trans(const Vector2C& translation);
  // Identity whose diagonal is scale.
  Matrix2C& set_scale(const Vector2C& scale);

  // A x B applies A first, then B.
  Matrix2C operator*(const Matrix2C& other) const;

  // The point p x M (translation applied).
  Vector2C transform_point(const Vector2C& p) const {
    return {p.x * m[0].x + p.y * m[1].x + m[2].x, p.x * m[0].y + p.y * m[1].y + m[2].y};
  }
  // The direction v x M without the translation.
  Vector2C transform_vector(const Vector2C& v) const {
    return {v.x * m[0].x + v.y * m[1].x, v.x * m[0].y + v.y * m[1].y};
  }

  Vector2C m[3];
};

inline Vector2C operator*(const Vector2C& p, const Matrix2C& matrix) {
  return matrix.transform_point(p);
}
