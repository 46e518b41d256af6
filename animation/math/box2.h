// Axis-aligned 2D box in layout units: bounding boxes of effects (get_bbox) and
// clipping rectangles. Passed by reference between modules, so its layout (a virtual
// destructor, then min and max) is part of the module interface.
#pragma once

#include "animation/math/vector2.h"

class Box2C {
 public:
  Box2C() = default;
  Box2C(const Vector2C& min, const Vector2C& max) : min(min), max(max) {}
  Box2C(const Box2C&) = default;
  Box2C& operator=(const Box2C&) = default;
  virtual ~Box2C() = default;

  bool operator==(const Box2C& other) const { return min == other.min && max == other.max; }

  // A copy with min and max swapped on every axis where min > max.
  Box2C normalize() const;
  // The intersection of this box (normalised) with other; when they do not overlap
  // on an axis, that axis collapses onto the nearest edge of other.
  Box2C trim(const Box2C& other) const;

  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }

  Vector2C min;
  Vector2C max;
};
