// One key of a FloatTrackC: a value at a time in scene ticks with its TCB and ease
// settings. The tangents are derived when the track is prepared and never stored.
#pragma once

#include <cstdint>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"

class FloatKeyC {
 public:
  // Writes the key record (version byte 1); loading reads it back. A record of another
  // version is skipped: accepted comes back false and only the version byte is read.
  u32 save(ChunkSaverC* saver) const;
  u32 load(ChunkLoaderC* loader, bool& accepted);

  float value = 0.0f;
  float in_tangent = 0.0f;
  float out_tangent = 0.0f;
  float ease_in = 0.0f;
  float ease_out = 0.0f;
  float tension = 0.0f;
  float continuity = 0.0f;
  float bias = 0.0f;
  std::int32_t time = 0;
};
