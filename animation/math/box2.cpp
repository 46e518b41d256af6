/*
 * Clips boxes one axis at a time; this box is normalised first, but other is used as given, so its
 * min must not exceed its max.
 */
#include "animation/math/box2.h"

#include <utility>

namespace {

// Clipping 2..9 to 5..8 gives 5..8; 1..3 lies wholly below and becomes 5..5.
void trim_axis(float& lo, float& hi, float other_lo, float other_hi) {
  if (hi < other_lo) {
    lo = hi = other_lo;
  }
  if (lo > other_hi) {
    lo = hi = other_hi;
  }
  if (lo < other_lo) {
    lo = other_lo;
  }
  if (hi > other_hi) {
    hi = other_hi;
  }
}

}  // namespace

Box2C Box2C::normalize() const {
  Box2C box(*this);
  if (box.min.x > box.max.x) {
    std::swap(box.min.x, box.max.x);
  }
  if (box.min.y > box.max.y) {
    std::swap(box.min.y, box.max.y);
  }
  return box;
}

Box2C Box2C::trim(const Box2C& other) const {
  Box2C box = normalize();
  trim_axis(box.min.x, box.max.x, other.min.x, other.max.x);
  trim_axis(box.min.y, box.max.y, other.min.y, other.max.y);
  return box;
}
