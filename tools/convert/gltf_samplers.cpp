/*
 * Reads from a glTF file's bytes what the rest of the converter needs beside assimp's read. The
 * checks for strips, for Draco and for the version parse only the JSON, through nlohmann's parser,
 * and need no buffers. The fuller read loads the file with tinygltf through the file callbacks
 * below, then copies perspective cameras and animation channels into a GltfExtrasC. Sampler data
 * passes through read_accessor, which turns raw buffer bytes into floats after checking the
 * ranges, and the caller then checks that keys and values fit together. Parse failures come back
 * as return values and error text, not as exceptions.
 */
#include "tools/convert/gltf_samplers.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "tools/convert/scene_input.h"

#define TINYGLTF_IMPLEMENTATION
#define TINYGLTF_NO_STB_IMAGE
#define TINYGLTF_NO_STB_IMAGE_WRITE
#define TINYGLTF_NO_EXTERNAL_IMAGE
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <tiny_gltf.h>
#pragma GCC diagnostic pop

namespace {

// Images are none of our business here: assimp hands over the embedded ones.
bool skip_image(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                const unsigned char*, int, void*) {
  // Reporting success without decoding lets the load go on; a false here would make tinygltf
  // refuse the whole file over a picture.
  return true;
}

// In these callbacks the untyped pointer is the address of the base path that read_gltf_extras
// registers.
bool file_exists(const std::string& path, void* folder) {
  return inside_folder(*static_cast<const std::filesystem::path*>(folder), path);
}

// Paths stay as the file spells them, so no home directory or environment variable is expanded
// into them.
std::string expand_path(const std::string& path, void*) { return path; }

bool read_whole_file(std::vector<unsigned char>* out, std::string* err, const std::string& path,
                     void* folder) {
  std::string bytes;
  std::string problem;
  if (!read_input_file(*static_cast<const std::filesystem::path*>(folder), path, bytes, problem)) {
    // tinygltf may pass no error string; the failure is then told by the return value alone.
    if (err != nullptr) {
      *err += problem;
    }
    return false;
  }
  out->assign(bytes.begin(), bytes.end());
  return true;
}

// tinygltf takes its file callbacks as one set, so a writer must be present; this one refuses
// every write.
bool write_whole_file(std::string* err, const std::string&, const std::vector<unsigned char>&,
                      void*) {
  if (err != nullptr) {
    *err += "writing is not allowed";
  }
  return false;
}

// Zero stands for a type not taken here, such as a matrix; read_accessor turns it into an error.
std::size_t component_count(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    default:
      return 0;
  }
}

// Bytes per component. Zero, as for 32-bit unsigned integers, makes read_accessor refuse the
// accessor.
std::size_t component_size(int component_type) {
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

// One component as a float; integer types are the normalised forms glTF allows for
// rotations and weights.
float component_value(const unsigned char* p, int component_type) {
  switch (component_type) {
    case TINYGLTF_COMPONENT_TYPE_FLOAT: {
      float f;
      // Copied rather than read through a cast pointer, because the bytes in the buffer need not
      // be aligned for a float.
      std::memcpy(&f, p, 4);
      return f;
    }
    case TINYGLTF_COMPONENT_TYPE_BYTE:
      // Signed bytes reach -128, and -128 / 127 is about -1.008, so the result is held at -1. The
      // signed 16-bit case does the same for -32768.
      return std::max(static_cast<float>(static_cast<std::int8_t>(*p)) / 127.0f, -1.0f);
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return static_cast<float>(*p) / 255.0f;
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
      std::int16_t s;
      std::memcpy(&s, p, 2);
      return std::max(static_cast<float>(s) / 32767.0f, -1.0f);
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
      std::uint16_t s;
      std::memcpy(&s, p, 2);
      return static_cast<float>(s) / 65535.0f;
    }
    default:
      return 0.0f;
  }
}

// The accessor's elements, every index and length checked against its view and buffer.
bool read_accessor(const tinygltf::Model& model, int index, std::vector<float>& values,
                   std::size_t& components, std::string& error) {
  // tinygltf leaves an index the file does not give at -1, so the negative test also catches a
  // sampler without an input or output.
  if (index < 0 || static_cast<std::size_t>(index) >= model.accessors.size()) {
    error = "an animation sampler names accessor " + std::to_string(index) + ", which is not there";
    return false;
  }
  const tinygltf::Accessor& accessor = model.accessors[static_cast<std::size_t>(index)];
  components = component_count(accessor.type);
  const std::size_t size = component_size(accessor.componentType);
  // Sparse accessors keep replacement values outside the main view; they are refused rather than
  // read without those values.
  if (components == 0 || size == 0 || accessor.sparse.isSparse) {
    error = "accessor " + std::to_string(index) + " has a type animations cannot have";
    return false;
  }
  if (accessor.bufferView < 0 ||
      static_cast<std::size_t>(accessor.bufferView) >= model.bufferViews.size()) {
    error = "accessor " + std::to_string(index) + " has no buffer view";
    return false;
  }
  const tinygltf::BufferView& view =
      model.bufferViews[static_cast<std::size_t>(accessor.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= model.buffers.size()) {
    error = "buffer view " + std::to_string(accessor.bufferView) + " names no buffer";
    return false;
  }
  const std::vector<unsigned char>& data =
      model.buffers[static_cast<std::size_t>(view.buffer)].data;
  const std::size_t element = components * size;
  // A stride of zero means tightly packed elements: three floats then follow each other every 12
  // bytes.
  const std::size_t stride = view.byteStride != 0 ? view.byteStride : element;
  const std::size_t count = accessor.count;
  const std::uint64_t start = static_cast<std::uint64_t>(view.byteOffset) + accessor.byteOffset;
  const std::uint64_t view_end = static_cast<std::uint64_t>(view.byteOffset) + view.byteLength;
  if (count > 0) {
    // The end of the last element, without the padding after it: three elements of 12 bytes at
    // stride 16 need 2 * 16 + 12 = 44 bytes, not 48.
    const std::uint64_t last = start + static_cast<std::uint64_t>(stride) * (count - 1) + element;
    // The end must lie inside both the view and the loaded buffer, since the view's own length
    // comes from the file. A count above the buffer's size is refused by itself, because each
    // element takes at least one byte; this also bounds the allocation below.
    if (stride < element || count > data.size() || last > view_end || last > data.size()) {
      error = "accessor " + std::to_string(index) + " reaches past its buffer";
      return false;
    }
  }
  // A count of zero skips the range check and gives an empty list with success; read_gltf_extras
  // refuses a sampler without keys itself.
  values.resize(count * components);
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned char* p = data.data() + start + i * stride;
    for (std::size_t c = 0; c < components; ++c) {
      values[i * components + c] = component_value(p + c * size, accessor.componentType);
    }
  }
  return true;
}

}  // namespace

namespace {

// The JSON of a glTF file: the text itself, or a binary file's first chunk (its length
// checked against the file before).
nlohmann::json gltf_json(std::string_view bytes, bool binary) {
  if (binary) {
    // A binary file has a 12-byte header and an 8-byte chunk header before its JSON. Without these
    // 20 bytes the null value returned is no object, which the callers handle.
    if (bytes.size() < 20) {
      return nlohmann::json();
    }
    std::uint32_t length = 0;
    // The chunk length is little-endian, so the highest byte is taken first: bytes 10 01 00 00 in
    // hex give 0x110, which is 272.
    for (int i = 3; i >= 0; --i) {
      length = (length << 8) | static_cast<unsigned char>(bytes[12 + static_cast<std::size_t>(i)]);
    }
    // substr cuts a length that runs past the end down to the bytes there are.
    bytes = bytes.substr(20, length);
  }
  // The last argument turns exceptions off: broken text gives a discarded value, for which
  // is_object is false.
  return nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
}

}  // namespace

bool gltf_primitives_sound(std::string_view bytes, bool binary, std::string& error) {
  const nlohmann::json json = gltf_json(bytes, binary);
  if (!json.is_object()) {
    return true;  // assimp's reader refuses what is no JSON object
  }
  const auto meshes = json.find("meshes");
  const auto accessors = json.find("accessors");
  if (meshes == json.end() || !meshes->is_array()) {
    return true;
  }
  // The element count of the accessor an index names. Whatever cannot be read counts as zero, so a
  // strip or fan with a broken reference is refused below, not passed.
  auto count_of = [&](const nlohmann::json& index) -> std::uint64_t {
    if (!index.is_number_unsigned() || accessors == json.end() || !accessors->is_array() ||
        index.get<std::uint64_t>() >= accessors->size()) {
      return 0;
    }
    const nlohmann::json& accessor = (*accessors)[index.get<std::size_t>()];
    const auto count = accessor.is_object() ? accessor.find("count") : accessor.end();
    return accessor.is_object() && count != accessor.end() && count->is_number_unsigned()
               ? count->get<std::uint64_t>()
               : 0;
  };
  for (std::size_t m = 0; m < meshes->size(); ++m) {
    const nlohmann::json& mesh = (*meshes)[m];
    const auto primitives = mesh.is_object() ? mesh.find("primitives") : mesh.end();
    if (!mesh.is_object() || primitives == mesh.end() || !primitives->is_array()) {
      continue;
    }
    for (const nlohmann::json& primitive : *primitives) {
      if (!primitive.is_object()) {
        continue;
      }
      const auto mode = primitive.find("mode");
      // glTF takes a primitive without a mode as plain triangles, which this check does not
      // concern.
      if (mode == primitive.end() || !mode->is_number_integer()) {
        continue;
      }
      const std::int64_t kind = mode->get<std::int64_t>();
      if (kind != 2 && kind != 3 && kind != 5 && kind != 6) {  // loops, strips and fans
        continue;
      }
      std::uint64_t points = 0;
      const auto indices = primitive.find("indices");
      // With indices, the points drawn are the indices, however many vertices there are; otherwise
      // the number of positions decides.
      if (indices != primitive.end()) {
        points = count_of(*indices);
      } else {
        const auto attributes = primitive.find("attributes");
        if (attributes != primitive.end() && attributes->is_object()) {
          const auto position = attributes->find("POSITION");
          points = position != attributes->end() ? count_of(*position) : 0;
        }
      }
      if (points < 3) {
        error = "mesh " + std::to_string(m) + " has a strip, fan or loop of fewer than three points";
        return false;
      }
    }
  }
  return true;
}

// Goes by the extensionsUsed list, without looking at the primitives themselves.
bool gltf_draco_compressed(std::string_view bytes, bool binary) {
  const nlohmann::json json = gltf_json(bytes, binary);
  const auto used = json.is_object() ? json.find("extensionsUsed") : json.end();
  if (!json.is_object() || used == json.end() || !used->is_array()) {
    return false;
  }
  for (const nlohmann::json& name : *used) {
    if (name.is_string() && name.get<std::string>() == "KHR_draco_mesh_compression") {
      return true;
    }
  }
  return false;
}

int gltf_major_version(std::string_view bytes, bool binary) {
  if (binary) {
    if (bytes.size() < 8) {
      return 0;
    }
    // The version follows the four bytes of the magic as a little-endian number, so byte 4 is its
    // lowest.
    return static_cast<unsigned char>(bytes[4]) == 1 ? 1 : static_cast<unsigned char>(bytes[4]) == 2 ? 2 : 0;
  }
  const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!json.is_object()) {
    return 0;
  }
  const auto asset = json.find("asset");
  if (asset == json.end() || !asset->is_object()) {
    return 1;  // glTF 1.0 did not require the asset's description
  }
  const auto version = asset->find("version");
  if (version == asset->end()) {
    return 1;
  }
  if (version->is_string()) {
    const std::string text = version->get<std::string>();
    // A string counts by how it starts: "2.0" gives 2 and "3.0" gives 0.
    return text.rfind("1", 0) == 0 ? 1 : text.rfind("2", 0) == 0 ? 2 : 0;
  }
  // The standard wants a string here, but a plain number is taken too: 2.0 gives 2 and 3.5 gives
  // 0.
  if (version->is_number()) {
    const double number = version->get<double>();
    return number >= 1.0 && number < 2.0 ? 1 : number >= 2.0 && number < 3.0 ? 2 : 0;
  }
  return 0;
}

// An unnamed node at index 4 becomes "nodes[4]". The spelling has to stay equal to assimp's, as
// the name is what ties a channel or camera to its node.
std::string gltf_node_name(const std::string& own_name, std::size_t index) {
  return own_name.empty() ? "nodes[" + std::to_string(index) + "]" : own_name;
}

// Cameras and animations are appended to out as they are read, so a false return can leave part of
// them there; use out only on success.
bool read_gltf_extras(std::string_view bytes, bool binary, const std::filesystem::path& folder,
                      GltfExtrasC& out, bool& parsed, std::string& error) {
  parsed = false;
  tinygltf::TinyGLTF loader;
  loader.SetImageLoader(skip_image, nullptr);
  // The callbacks keep a plain pointer to this copy, so it has to live until the load is done.
  std::filesystem::path base = folder;
  loader.SetFsCallbacks({file_exists, expand_path, read_whole_file, write_whole_file, &base});
  tinygltf::Model model;
  std::string err;
  std::string warn;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const bool loaded =
      binary ? loader.LoadBinaryFromMemory(&model, &err, &warn, data,
                                           static_cast<unsigned int>(bytes.size()), folder.string())
             : loader.LoadASCIIFromString(&model, &err, &warn, bytes.data(),
                                          static_cast<unsigned int>(bytes.size()), folder.string());
  if (!loaded) {
    error = err.empty() ? "the glTF file cannot be read" : err;
    // tinygltf ends its messages with line breaks, which would spoil an error shown on one line.
    while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) {
      error.pop_back();
    }
    return false;
  }
  // From here on a failure concerns the animation data, not the file as a whole.
  parsed = true;
  // An empty name means that the index names no node, since a node without a name of its own still
  // gets one from gltf_node_name.
  auto node_name = [&](int node) -> std::string {
    if (node < 0 || static_cast<std::size_t>(node) >= model.nodes.size()) {
      return {};
    }
    return gltf_node_name(model.nodes[static_cast<std::size_t>(node)].name,
                          static_cast<std::size_t>(node));
  };
  // Walks the nodes, not the cameras, so a camera shared by two nodes is listed twice, once under
  // each node's name. Orthographic ones are left out.
  for (std::size_t n = 0; n < model.nodes.size(); ++n) {
    const int camera = model.nodes[n].camera;
    if (camera >= 0 && static_cast<std::size_t>(camera) < model.cameras.size() &&
        model.cameras[static_cast<std::size_t>(camera)].type == "perspective") {
      const auto& perspective = model.cameras[static_cast<std::size_t>(camera)].perspective;
      out.cameras.push_back(
          {node_name(static_cast<int>(n)), perspective.yfov, perspective.aspectRatio});
    }
  }
  for (const tinygltf::Animation& animation : model.animations) {
    // Added before its channels are looked at, so an animation whose channels are all skipped
    // still keeps its place in the file's order.
    GltfAnimationC& converted = out.animations.emplace_back();
    converted.name = animation.name;
    for (const tinygltf::AnimationChannel& channel : animation.channels) {
      if (channel.sampler < 0 ||
          static_cast<std::size_t>(channel.sampler) >= animation.samplers.size()) {
        error = "animation \"" + animation.name + "\" names sampler " +
                std::to_string(channel.sampler) + ", which is not there";
        return false;
      }
      GltfChannelC result;
      result.node_name = node_name(channel.target_node);
      // glTF allows a channel without a target node; it moves nothing here and is no error.
      if (result.node_name.empty()) {
        continue;
      }
      if (channel.target_path == "translation") {
        result.path = GltfPathC::translation;
      } else if (channel.target_path == "rotation") {
        result.path = GltfPathC::rotation;
      } else if (channel.target_path == "scale") {
        result.path = GltfPathC::scale;
      } else if (channel.target_path == "weights") {
        result.path = GltfPathC::weights;
      } else {
        // Extensions may animate other properties; such channels are dropped and the rest of the
        // animation is kept.
        continue;
      }
      const tinygltf::AnimationSampler& sampler =
          animation.samplers[static_cast<std::size_t>(channel.sampler)];
      // Other names, LINEAR among them, keep the default, which is linear.
      if (sampler.interpolation == "STEP") {
        result.interpolation = GltfInterpolationC::step;
      } else if (sampler.interpolation == "CUBICSPLINE") {
        result.interpolation = GltfInterpolationC::cubic;
      }
      std::vector<float> times;
      std::size_t time_components = 0;
      std::vector<float> values;
      std::size_t value_components = 0;
      if (!read_accessor(model, sampler.input, times, time_components, error) ||
          !read_accessor(model, sampler.output, values, value_components, error)) {
        return false;
      }
      const std::size_t keys = times.size();
      // A cubic key stores three entries: in tangent, value and out tangent.
      const std::size_t per_key = result.interpolation == GltfInterpolationC::cubic ? 3 : 1;
      // The test for zero keys comes before the remainder, which would otherwise divide by zero. A
      // cubic rotation with 5 keys has 5 * 3 * 4 = 60 floats, and 60 % 15 is 0.
      if (time_components != 1 || keys == 0 || values.size() % (keys * per_key) != 0) {
        error = "animation \"" + animation.name + "\": a sampler's outputs do not match its " +
                std::to_string(keys) + " key times";
        return false;
      }
      // Taken from the totals, not from the accessor's type, because morph weights are stored as
      // scalars: 15 of them over 5 linear keys mean 3 weights per key.
      result.components = values.size() / (keys * per_key);
      const std::size_t wanted = result.path == GltfPathC::rotation  ? 4
                                 : result.path == GltfPathC::weights ? result.components
                                                                     : 3;
      // Empty outputs pass the remainder test and are caught here as zero components. Outside
      // weights the accessor's own type must agree too: 6 scalars over 2 keys come to 3 per key,
      // yet are no vectors.
      if (result.components == 0 || result.components != wanted ||
          (result.path != GltfPathC::weights && result.components != value_components)) {
        error = "animation \"" + animation.name + "\": a sampler's values have the wrong type";
        return false;
      }
      result.times.assign(times.begin(), times.end());
      result.values = std::move(values);
      converted.channels.push_back(std::move(result));
    }
  }
  return true;
}
