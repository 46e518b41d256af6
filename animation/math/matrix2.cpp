/*
 * Builds and multiplies 2D affine matrices; each setter overwrites all three rows, so a second
 * call replaces the first instead of adding to it.
 */
#include "animation/math/matrix2.h"

Matrix2C& Matrix2C::set_identity() {
  m[0] = {1.0f, 0.0f};
  m[1] = {0.0f, 1.0f};
  m[2] = {0.0f, 0.0f};
  return *this;
}

Matrix2C& Matrix2C::set_trans(const Vector2C& translation) {
  set_identity();
  m[2] = translation;
  return *this;
}

Matrix2C& Matrix2C::set_scale(const Vector2C& scale) {
  set_identity();
  m[0].x = scale.x;
  m[1].y = scale.y;
  return *this;
}

Matrix2C Matrix2C::operator*(const Matrix2C& b) const {
  Matrix2C out;
  for (int i = 0; i < 3; ++i) {
    out.m[i].x = m[i].x * b.m[0].x + m[i].y * b.m[1].x;
    out.m[i].y = m[i].x * b.m[0].y + m[i].y * b.m[1].y;
  }
  // The loop applies b's linear part alone, so b's translation is added once, to row 2:
  // translations (1, 0) then (2, 0) give (3, 0).
  out.m[2] += b.m[2];
  return out;
}
