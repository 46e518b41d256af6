// An animated number of an imported scene (camera roll, material opacity): keys in
// scene ticks interpolated with Kochanek-Bartels splines and ease curves, or linearly.
#pragma once

#include <cstdint>

#include "wzr/tracks/float_key.h"
#include "wzr/tracks/track_base.h"

class FloatTrackC : public TrackBaseC<FloatKeyC> {
 public:
  // Derives the tangents; call after the keys are added and sorted.
  void prepare();
  // 0 without keys.
  float evaluate(std::int32_t time) const;

 protected:
  void prepare_loaded() override { prepare(); }
};
