/*
 * Builds, multiplies and inverts 3D affine matrices for row vectors. Each setter overwrites all
 * four rows and returns the matrix, so transforms are combined with the product, not by calling
 * setters in turn. The product and the inverse pass rows through transform_vector and deal with
 * the translation row separately.
 */
#include "animation/math/matrix3.h"

Matrix3C& Matrix3C::set_identity() {
  m[0] = {1.0f, 0.0f, 0.0f};
  m[1] = {0.0f, 1.0f, 0.0f};
  m[2] = {0.0f, 0.0f, 1.0f};
  m[3] = {0.0f, 0.0f, 0.0f};
  return *this;
}

Matrix3C& Matrix3C::set_trans(const Vector3C& translation) {
  set_identity();
  m[3] = translation;
  return *this;
}

Matrix3C& Matrix3C::set_scale(const Vector3C& scale) {
  set_identity();
  m[0].x = scale.x;
  m[1].y = scale.y;
  m[2].z = scale.z;
  return *this;
}

// q is not normalised here, so its length must be 1. With z = w = 0.7071, zz and wz are 0.5 and
// row 0 becomes (0, -1, 0): the x axis turns to -y.
Matrix3C& Matrix3C::set_rot(const QuatC& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  m[0] = {1.0f - 2.0f * (yy + zz), 2.0f * (xy - wz), 2.0f * (xz + wy)};
  m[1] = {2.0f * (xy + wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz - wx)};
  m[2] = {2.0f * (xz - wy), 2.0f * (yz + wx), 1.0f - 2.0f * (xx + yy)};
  m[3] = {0.0f, 0.0f, 0.0f};
  return *this;
}

float Matrix3C::determinant() const {
  return m[0].x * (m[1].y * m[2].z - m[1].z * m[2].y) -
         m[0].y * (m[1].x * m[2].z - m[1].z * m[2].x) +
         m[0].z * (m[1].x * m[2].y - m[1].y * m[2].x);
}

Matrix3C Matrix3C::inverse() const {
  Matrix3C out;
  const float det = determinant();
  // Just an exact zero leaves here, and the result then drops the translation too; a tiny
  // determinant is still divided by.
  if (det == 0.0f) {
    out.set_identity();
    return out;
  }
  const float inv = 1.0f / det;
  // The adjugate is the transposed cofactor matrix.
  out.m[0] = {(m[1].y * m[2].z - m[1].z * m[2].y) * inv,
              (m[0].z * m[2].y - m[0].y * m[2].z) * inv,
              (m[0].y * m[1].z - m[0].z * m[1].y) * inv};
  out.m[1] = {(m[1].z * m[2].x - m[1].x * m[2].z) * inv,
              (m[0].x * m[2].z - m[0].z * m[2].x) * inv,
              (m[0].z * m[1].x - m[0].x * m[1].z) * inv};
  out.m[2] = {(m[1].x * m[2].y - m[1].y * m[2].x) * inv,
              (m[0].y * m[2].x - m[0].x * m[2].y) * inv,
              (m[0].x * m[1].y - m[0].y * m[1].x) * inv};
  // p = (p' - t) x A^-1, so the new translation is -t x A^-1.
  out.m[3] = -out.transform_vector(m[3]);
  return out;
}

Matrix3C Matrix3C::operator*(const Matrix3C& b) const {
  Matrix3C out;
  for (int i = 0; i < 4; ++i) {
    // Row 3 also goes through as a direction, which leaves out b's translation until the line
    // after the loop.
    out.m[i] = b.transform_vector(m[i]);
  }
  out.m[3] += b.m[3];
  return out;
}
