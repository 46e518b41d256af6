// An animated vector of an imported scene (positions, scales, colours): keys in scene
// ticks interpolated component by component with Kochanek-Bartels splines and ease
// curves, or linearly.
#pragma once

#include <cstdint>

#include "animation/math/vector3.h"
#include "wzr/tracks/point3_key.h"
#include "wzr/tracks/track_base.h"

class Point3TrackC : public TrackBaseC<Point3KeyC> {
 public:
  // Derives the tangents; call after the keys are added and sorted.
  void prepare();
  // (0, 0, 0) without keys.
  Vector3C evaluate(std::int32_t time) const;

 protected:
  void prepare_loaded() override { prepare(); }
};
