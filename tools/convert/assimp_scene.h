// Scene files of the formats assimp reads (glTF 2.0, FBX, OBJ, Collada, 3DS, Blender and
// some forty more) into the scene model in the WZR form: Z up, each node's transform
// relative to its parent as position, rotation and scale, vertices in node space, one
// mesh per node, animation as the scene's own tracks in its own ticks. The converter
// runs it for every scene file that is not scene text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wzr/scene/wzr_scene.h"

// Every scene read here runs at 30 frames per second of 160 ticks (4800 ticks a second).
inline constexpr std::int32_t kOutsideFrameSpeed = 30;
inline constexpr std::int32_t kOutsideTicksPerFrame = 160;

struct OutsideReadOptionsC {
  // The animation that plays: its name, or its index among the file's animations;
  // empty for the first.
  std::string animation;
};

// A texture stored inside the scene file, as the picture file it becomes: the materials
// that show it name it by name (a file name: "<scene>_texture<N>.<png|jpg|...>").
struct EmbeddedPictureC {
  std::string name;
  std::string bytes;
};

struct OutsideReadResultC {
  std::vector<std::string> messages;  // what assimp said of the file
  std::vector<std::string> warnings;  // what the WZR form cannot hold, once per kind
  std::vector<EmbeddedPictureC> pictures;
};

// True when assimp has a reader for files with this extension ("gltf", ".FBX": the dot
// and the case do not matter), for callers that choose by name what to convert.
bool assimp_reads_extension(const std::string& extension);

// The scene in the file at path; null with error set to one line (naming the node, mesh
// or animation that is wrong, or why the file cannot be read at all).
std::unique_ptr<WzrSceneC> read_assimp_scene(const std::string& path,
                                             const OutsideReadOptionsC& options,
                                             OutsideReadResultC& result, std::string& error);
