/*
 * Computes a 2D vector's length from its dot product with itself.
 */
#include "animation/math/vector2.h"

#include <cmath>

float Vector2C::length() const { return std::sqrt(dot(*this)); }
