// Morphing of a scene node: keys give a weight per morph target (each target a full
// copy of the mesh's vertex positions), blended along a spline over the key weights;
// evaluation overwrites the mesh's vertices with the weighted sum of the targets.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/math/vector3.h"
#include "wzr/tracks/morph_key.h"
#include "wzr/tracks/track_base.h"

using MorphTargetList = std::vector<std::vector<Vector3C>>;

class MorphTrackC : public TrackBaseC<MorphKeyC> {
 public:
  // Morph tracks need no preparation.
  void prepare() {}
  // The weight of each of target_count targets at a time; without keys the first
  // target has weight 1.
  std::vector<float> evaluate_weights(std::int32_t time, std::size_t target_count) const;
  // Replaces the vertex_count vertices with the weighted sum of the targets; a target
  // shorter than the mesh adds nothing to the vertices it lacks.
  void evaluate(std::int32_t time, const MorphTargetList& targets, Vector3C* vertices,
                std::size_t vertex_count) const;

 protected:
  void prepare_loaded() override {}
};
