// The orientation of a scene node over time. Each key holds the rotation from the
// previous key (axis, angle and whole turns, as the modelling program writes it);
// preparing accumulates them into orientations and derives the spline controls, and
// evaluation spins through whole turns at constant speed.
#pragma once

#include <cstdint>

#include "animation/math/quat.h"
#include "wzr/tracks/rotation_key.h"
#include "wzr/tracks/track_base.h"

class RotationTrackC : public TrackBaseC<RotationKeyC> {
 public:
  // reduce_turns splits angles of a full turn or more into whole turns and the rest
  // (the scene reader asks for it; stored tracks are already split).
  void prepare(bool reduce_turns);
  // The identity without keys.
  QuatC evaluate(std::int32_t time) const;

 protected:
  void prepare_loaded() override { prepare(false); }

 private:
  void prepare_controls(std::size_t i, const RotationKeyC* previous, const RotationKeyC* next);
};
