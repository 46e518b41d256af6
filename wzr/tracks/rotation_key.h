// One key of a RotationTrackC: a rotation relative to the previous key, given as axis
// and angle (radians) plus whole turns, at a time in scene ticks. The orientation at
// the key (value) and the spline controls are derived by preparing the track.
#pragma once

#include <cstdint>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"
#include "animation/math/quat.h"
#include "animation/math/vector3.h"

class RotationKeyC {
 public:
  // Key record version 2 (version 1, without turns, is still read); another version is
  // skipped (accepted false).
  u32 save(ChunkSaverC* saver) const;
  u32 load(ChunkLoaderC* loader, bool& accepted);

  QuatC value;
  QuatC in_control;
  QuatC out_control;
  Vector3C axis;
  float angle = 0.0f;
  std::int32_t turns = 0;
  float ease_in = 0.0f;
  float ease_out = 0.0f;
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
  std::int32_t time = 0;
};
