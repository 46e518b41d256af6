// What assimp leaves out of a glTF 2.0 file: how each animation sampler interpolates
// (step, linear, cubic spline) with its key times and values, tangents included, and
// the perspective cameras' vertical field of view and aspect. Read with tinygltf beside
// assimp's read of the same bytes; external buffers only from inside the file's folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

enum class GltfPathC { translation, rotation, scale, weights };
enum class GltfInterpolationC { linear, step, cubic };

struct GltfChannelC {
  // The name assimp gives the target node: its own name, or "nodes[i]" without one.
  std::string node_name;
  GltfPathC path = GltfPathC::translation;
  GltfInterpolationC interpolation = GltfInterpolationC::linear;
  std::vector<double> times;  // seconds, one per key
  // components values per key; a cubic-spline key holds in tangent, value, out tangent.
  std::vector<float> values;
  std::size_t components = 0;
};

struct GltfAnimationC {
  std::string name;
  std::vector<GltfChannelC> channels;
};

struct GltfCameraC {
  std::string node_name;
  double yfov = 0.0;
  double aspect = 0.0;  // 0 when the file leaves it to the viewer
};

struct GltfExtrasC {
  std::vector<GltfAnimationC> animations;  // in file order, as assimp keeps them
  std::vector<GltfCameraC> cameras;        // one per node that carries a perspective camera
};

// bytes are the whole file (JSON text, or binary glTF when binary is true); folder is
// where its external buffers may be. False with error set when tinygltf refuses the file
// (parsed false) or a sampler's accessors do not hold together (parsed true).
bool read_gltf_extras(std::string_view bytes, bool binary, const std::filesystem::path& folder,
                      GltfExtrasC& out, bool& parsed, std::string& error);

// assimp 5.2.5 counts a strip's, fan's or loop's triangles or lines as its points less
// two (or one) without looking whether there are that many: a primitive of fewer points
// asks it for 64 GB. False with error set when a primitive of the file is such a one.
bool gltf_primitives_sound(std::string_view bytes, bool binary, std::string& error);

// True when the file's meshes are Draco-compressed (KHR_draco_mesh_compression), which
// assimp decodes and tinygltf does not.
bool gltf_draco_compressed(std::string_view bytes, bool binary);

// The major version a glTF file says it is (1 or 2; 0 when it says nothing readable).
int gltf_major_version(std::string_view bytes, bool binary);

// The name assimp gives the node at index in a glTF file's node list.
std::string gltf_node_name(const std::string& own_name, std::size_t index);
