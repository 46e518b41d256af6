// One key of a Point3TrackC (positions, scales, colours): a vector at a time in scene
// ticks with its TCB and ease settings. Tangents are derived by preparing the track.
#pragma once

#include <cstdint>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"
#include "animation/math/vector3.h"

class Point3KeyC {
 public:
  // Key record version 1; a record of another version is skipped (accepted false).
  u32 save(ChunkSaverC* saver) const;
  u32 load(ChunkLoaderC* loader, bool& accepted);

  Vector3C value;
  Vector3C in_tangent;
  Vector3C out_tangent;
  float ease_in = 0.0f;
  float ease_out = 0.0f;
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
  std::int32_t time = 0;
};
