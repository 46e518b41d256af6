/*
 * Computes a 3D vector's length and its unit-length copy.
 */
#include "animation/math/vector3.h"

#include <cmath>

float Vector3C::length() const { return std::sqrt(dot(*this)); }

Vector3C Vector3C::normalize() const {
  const float len = length();
  // Without this exit, 0 times infinity would give NaN components.
  if (len == 0.0f) {
    return *this;
  }
  return *this * (1.0f / len);
}
