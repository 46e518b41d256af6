// One key of a MorphTrackC: the weight of every morph target at a time in scene
// ticks, with the tension and the four tangent weights of the morph spline.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"

class MorphKeyC {
 public:
  // Key record version 1; another version is skipped (accepted false). At most 65535
  // weights are stored (the record's count is 16 bits).
  u32 save(ChunkSaverC* saver) const;
  u32 load(ChunkLoaderC* loader, bool& accepted);

  float tension = 0.0f;
  float unused_a = 0.0f;  // carried through files and documents, never used
  float unused_b = 0.0f;
  float in_weight_incoming = 0.0f;
  float in_weight_outgoing = 0.0f;
  float out_weight_incoming = 0.0f;
  float out_weight_outgoing = 0.0f;
  std::vector<float> weights;  // one per morph target
  std::int32_t time = 0;
};
