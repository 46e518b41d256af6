/*
 * Turns a scene file that assimp can read into a WzrSceneC. read_assimp_scene loads the bytes,
 * checks them, reads the extra glTF data where there is some, runs the importer and hands the
 * aiScene to BuilderC. The builder works in a fixed order: up axis, animation choice, materials,
 * meshes, node tree, morph targets, animation tracks, bounds, and last cameras and lights, since
 * later steps look up what earlier ones stored in nodes_, last_tick_ and the bounds. A failure
 * gives null and an error text, while things that are merely left out become warnings or messages
 * in the result.
 */
#include "tools/convert/assimp_scene.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <set>
#include <unordered_map>
#include <utility>

#include "animation/math/matrix3.h"
#include "animation/math/quat.h"
#include "platform/file_bytes.h"
#include "platform/printable_text.h"
#include "tools/convert/assimp_files.h"
#include "tools/convert/gltf_samplers.h"
#include "tools/convert/key_sampling.h"
#include "tools/convert/scene_input.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/tracks/float_track.h"
#include "wzr/tracks/morph_track.h"
#include "wzr/tracks/point3_track.h"
#include "wzr/tracks/rotation_track.h"

namespace {

// Names are stored with a 16-bit length and read back as quoted text.
constexpr std::size_t kMaxNameLength = 200;

// ---- values ----

bool finite(float v) { return std::isfinite(v); }
bool finite(const aiVector3D& v) { return finite(v.x) && finite(v.y) && finite(v.z); }
bool finite(const aiMatrix4x4& m) {
  for (unsigned r = 0; r < 4; ++r) {
    for (unsigned c = 0; c < 4; ++c) {
      if (!finite(m[r][c])) {
        return false;
      }
    }
  }
  return true;
}

Vector3C to_vector(const aiVector3D& v) { return {v.x, v.y, v.z}; }
// assimp's quaternions turn column vectors, the scene model's row vectors: the same turn
// is the conjugate there (Matrix3C::set_rot of the conjugate turns a row vector as
// assimp's quaternion turns a column vector).
QuatC to_quat(const aiQuaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

aiMatrix4x4 rotation_matrix(const aiVector3D& axis, float angle) {
  aiMatrix4x4 m;
  aiMatrix4x4::Rotation(angle, axis, m);
  return m;
}

// Names in messages come from the file being read, so they pass through printable_text before they
// are quoted.
std::string in_quotes(const std::string& text) { return "\"" + korv::printable_text(text) + "\""; }

// ---- building ----

struct NodeInfoC {
  // Not owned: the unique_ptr in the scene's tree holds the item, and the pointer stays valid when
  // that unique_ptr is moved into its parent.
  SceneItemC* item = nullptr;
  // The parent by which build_node reached this node, null for the root. Walks up the tree follow
  // this link.
  const aiNode* parent = nullptr;
  // Items made for the node's further meshes.
  std::vector<SceneItemC*> mesh_items;
};

// Builds one scene in one call of build. It keeps references to the aiScene, the scene being
// filled and the result, so these must outlive it, and its maps and counters are not reset between
// calls.
class BuilderC {
 public:
  BuilderC(const aiScene& scene, WzrSceneC& out, OutsideReadResultC& result,
           const GltfExtrasC* gltf, std::string stem, std::string extension)
      : scene_(scene),
        out_(out),
        result_(result),
        gltf_(gltf),
        stem_(std::move(stem)),
        extension_(std::move(extension)) {}

  bool build(const OutsideReadOptionsC& options, std::string& error);

 private:
  // Adds a warning the first time its text appears. Many materials or meshes can share one
  // shortcoming, and the user then reads it once.
  void warn(const std::string& text) {
    if (warned_.insert(text).second) {
      result_.warnings.push_back(text);
    }
  }
  std::string unique_name(const std::string& wanted);
  aiMatrix4x4 up_axis() const;
  bool build_materials(std::string& error);
  bool build_meshes(std::string& error);
  bool build_node(const aiNode* node, const aiNode* parent, SceneItemC* parent_item, int depth,
                  std::string& error);
  void set_transform(SceneItemC& item, const aiMatrix4x4& local) const;
  bool world_matrix(const aiNode* node, aiMatrix4x4& out) const;
  bool choose_animation(const OutsideReadOptionsC& options, std::string& error);
  bool build_animation(std::string& error);
  bool channel_samples(const std::string& node_name, GltfPathC path, const aiVectorKey* vkeys,
                       const aiQuatKey* qkeys, unsigned count, double tps, SamplesC& out,
                       std::string& error) const;
  bool build_morph(const aiMeshMorphAnim& channel, double tps, std::string& error);
  bool node_moves(const aiNode* node) const;
  Matrix3C item_world_at(const aiNode* node, std::int32_t tick) const;
  void build_cameras();
  void build_lights();
  void find_bounds();

  const aiScene& scene_;
  WzrSceneC& out_;
  OutsideReadResultC& result_;
  const GltfExtrasC* gltf_;
  std::string stem_;
  std::string extension_;  // lower case, with its dot
  std::set<std::string> warned_;
  // How often each cleaned name was asked for. Nodes, cameras and lights share this map, so a
  // camera named like its node gets a number.
  std::unordered_map<std::string, int> names_;
  // Filled by build_node for each node it visits. The later steps find a node's item and parent
  // here, and a node that is not in the map counts as not there.
  std::unordered_map<const aiNode*, NodeInfoC> nodes_;
  // For each assimp texture its index in result_.pictures, or -1 while no material has used it, so
  // that a shared texture is stored once.
  std::vector<int> picture_of_texture_;
  // The turn that brings the file's up direction to +Z. It is multiplied into the root node only;
  // the other nodes inherit it through their parents.
  aiMatrix4x4 axis_;
  const aiAnimation* animation_ = nullptr;
  const GltfAnimationC* gltf_animation_ = nullptr;
  // The latest tick among the sampled keys. Camera and light sampling ends here, and the scene's
  // last frame follows from it.
  std::int32_t last_tick_ = 0;
  // What sampling may still add to the scene's tracks (mutable: the channel reader is
  // const otherwise).
  mutable std::size_t samples_left_ = kMaxSamples;
  // The box around the meshes' vertices in the static pose, after the up-axis turn. It stays at
  // the origin if no vertex is found.
  aiVector3D bounds_min_{0, 0, 0};
  aiVector3D bounds_max_{0, 0, 0};
};

// Cleans a name, cuts it to length and makes it unique within the scene, which matters because
// items refer to their parent by name. Three nodes called "Arm" become "Arm", "Arm.2" and "Arm.3".
// A number is also given when the clash comes only from the cleaning or the cut.
std::string BuilderC::unique_name(const std::string& wanted) {
  std::string name;
  for (std::size_t i = 0; i < wanted.size() && name.size() < kMaxNameLength; ++i) {
    const char c = wanted[i];
    if (c == '"') {
      name += '\'';
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      name += '_';
    } else if (c == '-' && i + 1 < wanted.size() && wanted[i + 1] == '>') {
      // "kind->name" would make the node an item kind when read back as scene text.
      name += "-_";
      // Steps over the '>' as well, which the underscore has already replaced: "a->b" becomes
      // "a-_b".
      ++i;
    } else {
      name += c;
    }
  }
  if (name.size() >= kMaxNameLength) {
    // Cut at a character's start, not inside one.
    while (!name.empty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80) {
      name.pop_back();
    }
    // In UTF-8 the bytes 0x80 to 0xBF continue a character and those from 0xC0 start one. After
    // the loop has removed the continuation bytes, the lead byte goes too. A multi-byte character
    // that ends at the limit is therefore dropped whole, and a name that ends in ASCII loses
    // nothing.
    if (!name.empty() && static_cast<unsigned char>(name.back()) >= 0xC0) {
      name.pop_back();
    }
  }
  if (name.empty()) {
    name = "node";
  }
  // A reference into the map, so the counting below is remembered, and the next clash on this name
  // starts from the number reached here.
  int& uses = names_[name];
  ++uses;
  if (uses == 1) {
    return name;
  }
  for (;;) {
    std::string candidate = name + "." + std::to_string(uses);
    // The file may itself hold a node named "Arm.2", so a numbered name is checked against the map
    // too. It is entered with one use, and a later node with that very name becomes "Arm.2.2".
    if (names_.find(candidate) == names_.end()) {
      names_[candidate] = 1;
      return candidate;
    }
    ++uses;
  }
}

// Gives the rotation that takes the file's up direction to the scene model's +Z, or the identity
// if the file is already Z up. The format is judged by the extension first and then by the
// metadata that assimp attaches.
aiMatrix4x4 BuilderC::up_axis() const {
  // assimp brings most formats to Y up (Collada, 3DS, MD2, IFC files included); Blender
  // files and the printing formats (3MF, AMF, STL) keep their Z up; FBX files keep their
  // own axes and say which is up.
  if (extension_ == ".blend" || extension_ == ".3mf" || extension_ == ".amf" ||
      extension_ == ".stl") {
    return aiMatrix4x4();
  }
  aiVector3D up(0.0f, 1.0f, 0.0f);
  aiString format;
  int axis = 1;
  int sign = 1;
  if (scene_.mMetaData != nullptr && scene_.mMetaData->Get("SourceAsset_Format", format) &&
      std::strstr(format.C_Str(), "FBX") != nullptr && scene_.mMetaData->Get("UpAxis", axis) &&
      axis >= 0 && axis <= 2) {
    // The sign is optional: without that entry it keeps its value of 1, the positive axis.
    scene_.mMetaData->Get("UpAxisSign", sign);
    up = aiVector3D(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    if (sign < 0) {
      up = -up;
    }
  }
  const aiVector3D z(0.0f, 0.0f, 1.0f);
  if (up == z) {
    return aiMatrix4x4();
  }
  // Up and -Z lie on one line, so their cross product would be zero and give no axis to turn
  // about. A half turn about X does it instead.
  if (up == -z) {
    return rotation_matrix(aiVector3D(1.0f, 0.0f, 0.0f), static_cast<float>(AI_MATH_PI));
  }
  // What is left is perpendicular to Z, so a quarter turn about the cross product is right in each
  // case. For Y up the axis is (0,1,0) x (0,0,1) = (1,0,0), and 90 degrees about X takes +Y to +Z.
  aiVector3D turn_axis = up ^ z;
  turn_axis.Normalize();
  return rotation_matrix(turn_axis, static_cast<float>(AI_MATH_HALF_PI));
}

// Makes one MaterialC for each assimp material in the same order, so that a mesh's material index
// stays valid unchanged. Only one colour map is kept per material, and the other kinds of map just
// cause a warning.
bool BuilderC::build_materials(std::string& error) {
  static const std::pair<aiTextureType, const char*> kOtherMaps[] = {
      {aiTextureType_SPECULAR, "specular"},
      {aiTextureType_AMBIENT, "ambient"},
      {aiTextureType_EMISSIVE, "emissive"},
      {aiTextureType_HEIGHT, "height"},
      {aiTextureType_NORMALS, "normal"},
      {aiTextureType_SHININESS, "shininess"},
      {aiTextureType_OPACITY, "opacity"},
      {aiTextureType_DISPLACEMENT, "displacement"},
      {aiTextureType_LIGHTMAP, "light"},
      {aiTextureType_REFLECTION, "reflection"},
      {aiTextureType_NORMAL_CAMERA, "normal"},
      {aiTextureType_EMISSION_COLOR, "emissive"},
      {aiTextureType_METALNESS, "metalness"},
      {aiTextureType_DIFFUSE_ROUGHNESS, "roughness"},
      {aiTextureType_AMBIENT_OCCLUSION, "occlusion"},
      {aiTextureType_SHEEN, "sheen"},
      {aiTextureType_CLEARCOAT, "clearcoat"},
      {aiTextureType_TRANSMISSION, "transmission"},
  };
  picture_of_texture_.assign(scene_.mNumTextures, -1);
  for (unsigned i = 0; i < scene_.mNumMaterials; ++i) {
    const aiMaterial* source = scene_.mMaterials[i];
    if (source == nullptr) {
      error = "material " + std::to_string(i) + " is missing";
      return false;
    }
    auto material = std::make_unique<MaterialC>();
    aiColor4D colour(1.0f, 1.0f, 1.0f, 1.0f);
    // The base colour of physically based materials comes first, then the diffuse colour. A
    // material with neither stays white.
    if (source->Get(AI_MATKEY_BASE_COLOR, colour) != AI_SUCCESS) {
      colour = aiColor4D(1.0f, 1.0f, 1.0f, 1.0f);
      source->Get(AI_MATKEY_COLOR_DIFFUSE, colour);
    }
    // Without an ambient colour of its own, a material takes its main colour as ambient. Without a
    // specular colour it gets black, which means no highlight.
    aiColor4D ambient(colour);
    source->Get(AI_MATKEY_COLOR_AMBIENT, ambient);
    aiColor4D specular(0.0f, 0.0f, 0.0f, 1.0f);
    source->Get(AI_MATKEY_COLOR_SPECULAR, specular);
    // Brings each channel into 0 to 1, with 1 for a value that is not finite: (2, -1, 0.5) becomes
    // (1, 0, 0.5). Alpha is fixed at 1 because transparency goes through the opacity track below.
    auto clamped = [](const aiColor4D& c) {
      auto unit = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 1.0f; };
      return ColorC(unit(c.r), unit(c.g), unit(c.b), 1.0f);
    };
    material->set_file_colours(clamped(ambient), clamped(colour), clamped(specular));
    float opacity = 1.0f;
    source->Get(AI_MATKEY_OPACITY, opacity);
    if (std::isfinite(colour.a) && colour.a < 1.0f) {
      opacity *= std::max(colour.a, 0.0f);
    }
    // The material takes its opacity as a track, so a see-through material gets one with a single
    // key. An opaque one gets no track at all.
    if (std::isfinite(opacity) && opacity < 1.0f) {
      auto track = std::make_unique<FloatTrackC>();
      track->set_interpolation(TRACK_LINEAR);
      track->new_key().value = std::max(opacity, 0.0f);
      track->prepare();
      material->set_opacity_track(std::move(track));
    }
    float shininess = 0.0f;
    if (source->Get(AI_MATKEY_SHININESS, shininess) == AI_SUCCESS && std::isfinite(shininess)) {
      // Maps a shininess of 0 to 128 onto 0 to 1: 32 gives 0.25, and 200 is held at 1.
      material->set_shine(std::clamp(shininess / 128.0f, 0.0f, 1.0f));
    }
    aiString path;
    unsigned uv_source = 0;
    const bool base = source->GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS;
    const aiTextureType kind = base ? aiTextureType_BASE_COLOR : aiTextureType_DIFFUSE;
    // The diffuse map is asked for only if there is no base-colour map. Whichever call succeeds
    // has filled path, and kind names the same map for the question about its coordinate set.
    if (base || source->GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS) {
      if (source->Get(AI_MATKEY_UVWSRC(kind, 0), uv_source) == AI_SUCCESS && uv_source != 0) {
        warn("textures on a second texture coordinate set are drawn with the first");
      }
      std::string written(path.C_Str());
      const aiTexture* stored = scene_.GetEmbeddedTexture(path.C_Str());
      if (stored != nullptr) {
        // Looks for the index that belongs to the pointer, since picture_of_texture_ is kept by
        // index. The texture count itself stands for "not found".
        std::size_t found = scene_.mNumTextures;
        for (std::size_t t = 0; t < scene_.mNumTextures; ++t) {
          if (scene_.mTextures[t] == stored) {
            found = t;
          }
        }
        if (found == scene_.mNumTextures) {
          written.clear();
        } else if (stored->mHeight != 0) {
          warn("textures stored as raw pixels are left out (only stored picture files are kept)");
          written.clear();
        } else if (picture_of_texture_[found] < 0) {
          // The hint is a fixed array that need not be taken to end in a zero, so strnlen keeps
          // the read inside it.
          std::string hint(stored->achFormatHint,
                           strnlen(stored->achFormatHint, sizeof stored->achFormatHint));
          std::string extension;
          for (char c : hint) {
            if (std::isalnum(static_cast<unsigned char>(c))) {
              extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
          }
          // The extension becomes part of a file name, so only letters and digits have come
          // through from the hint. An empty one becomes "png", and "jpeg" is shortened to "jpg".
          if (extension.empty() || extension == "jpeg") {
            extension = extension.empty() ? "png" : "jpg";
          }
          EmbeddedPictureC picture;
          // For a scene file car.glb, texture 2 with the hint "jpg" is named "car_texture2.jpg".
          // The texture index keeps the names within one scene apart.
          picture.name = stem_ + "_texture" + std::to_string(found) + "." + extension;
          // With a height of 0, mWidth is the length in bytes of a stored picture file and not a
          // width in pixels. The branch above has already sorted out the raw pixels.
          picture.bytes.assign(reinterpret_cast<const char*>(stored->pcData), stored->mWidth);
          picture_of_texture_[found] = static_cast<int>(result_.pictures.size());
          result_.pictures.push_back(std::move(picture));
          written = result_.pictures.back().name;
        } else {
          // An earlier material has already stored this texture, so its picture name is used
          // again.
          written = result_.pictures[static_cast<std::size_t>(picture_of_texture_[found])].name;
        }
      } else if (!written.empty() && written[0] == '*') {
        // A leading '*' is assimp's way to refer to a stored texture by number. Here no such
        // texture was found, and the text would make no sense as a file path.
        written.clear();
      }
      material->set_texture_path(written);
    }
    for (const auto& [type, name] : kOtherMaps) {
      if (source->GetTextureCount(type) > 0) {
        warn(std::string("materials' ") + name + " maps are left out (only the " +
             "diffuse or base-colour map is drawn)");
      }
    }
    if (source->GetTextureCount(aiTextureType_DIFFUSE) > 1 ||
        source->GetTextureCount(aiTextureType_BASE_COLOR) > 1) {
      warn("materials' second and further colour maps are left out");
    }
    out_.materials.push_back(std::move(material));
  }
  // A file without materials still gets one. build_node takes the size minus one as the highest
  // index, which would wrap around for an empty list.
  if (out_.materials.empty()) {
    out_.materials.push_back(std::make_unique<MaterialC>());
  }
  return true;
}

// Makes one MeshC for each assimp mesh in the same order, so that the mesh numbers in the nodes
// stay valid. Damaged geometry ends the read with an error, while features the scene model does
// not take over are dropped with a warning.
bool BuilderC::build_meshes(std::string& error) {
  for (unsigned i = 0; i < scene_.mNumMeshes; ++i) {
    const aiMesh* source = scene_.mMeshes[i];
    if (source == nullptr || source->mVertices == nullptr) {
      error = "mesh " + std::to_string(i) + " has no vertices";
      return false;
    }
    const std::string mesh_name = in_quotes(source->mName.C_Str());
    // If the file has no materials at all, the index is let through here. build_node later brings
    // it down to the one default material.
    if (source->mMaterialIndex >= scene_.mNumMaterials && scene_.mNumMaterials > 0) {
      error = "mesh " + mesh_name + " names material " + std::to_string(source->mMaterialIndex) +
              ", which is not there";
      return false;
    }
    auto mesh = std::make_unique<MeshC>();
    mesh->reserve_vertices(source->mNumVertices);
    for (unsigned v = 0; v < source->mNumVertices; ++v) {
      // A vertex that is not finite would spoil the bounds and with them the placing of cameras
      // and lights, so it ends the read. A bad texture coordinate only becomes 0 below.
      if (!finite(source->mVertices[v])) {
        error = "mesh " + mesh_name + ": vertex " + std::to_string(v) + " is not a finite point";
        return false;
      }
      mesh->add_vertex(to_vector(source->mVertices[v]));
    }
    const bool textured = source->HasTextureCoords(0);
    const bool coloured = source->HasVertexColors(0);
    if (source->HasTextureCoords(1)) {
      warn("second texture coordinate sets are left out");
    }
    if (source->HasVertexColors(1)) {
      warn("second vertex colour sets are left out");
    }
    if (source->HasBones()) {
      warn("skinned meshes are drawn in their bind pose");
    }
    if (textured) {
      mesh->reserve_texture_vertices(source->mNumVertices);
      for (unsigned v = 0; v < source->mNumVertices; ++v) {
        const aiVector3D& uv = source->mTextureCoords[0][v];
        mesh->add_texture_vertex({finite(uv.x) ? uv.x : 0.0f, finite(uv.y) ? uv.y : 0.0f});
      }
    }
    if (coloured) {
      mesh->reserve_colours(source->mNumVertices);
      for (unsigned v = 0; v < source->mNumVertices; ++v) {
        const aiColor4D& c = source->mColors[0][v];
        auto unit = [](float x) { return std::isfinite(x) ? std::clamp(x, 0.0f, 1.0f) : 1.0f; };
        mesh->add_colour(ColorC(unit(c.r), unit(c.g), unit(c.b), 1.0f));
      }
    }
    mesh->reserve_faces(source->mNumFaces);
    bool other_primitives = false;
    for (unsigned f = 0; f < source->mNumFaces; ++f) {
      const aiFace& face = source->mFaces[f];
      // Only triangles are kept, and a file of mixed primitives still gives its triangles. The
      // flag leads to one warning after the loop instead of one for each face.
      if (face.mNumIndices != 3 || face.mIndices == nullptr) {
        other_primitives = true;
        continue;
      }
      // Each index is checked before it is stored, because the mesh lists are later addressed with
      // it. The unsigned comparison comes before the cast to a signed number.
      for (unsigned k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= source->mNumVertices) {
          error = "mesh " + mesh_name + ": face " + std::to_string(f) + " names vertex " +
                  std::to_string(face.mIndices[k]) + " of " + std::to_string(source->mNumVertices);
          return false;
        }
      }
      for (unsigned k = 0; k < 3; ++k) {
        // assimp keeps positions, texture coordinates and colours in parallel arrays, one entry
        // for each vertex. The same index therefore serves all three face lists here.
        const auto index = static_cast<std::int32_t>(face.mIndices[k]);
        mesh->add_face_index(index);
        if (textured) {
          mesh->add_texture_face_index(index);
        }
        if (coloured) {
          mesh->add_colour_face_index(index);
        }
      }
      // One smoothing group throughout: faces that share a vertex are smoothed across it,
      // and the file's hard edges, where it gives a vertex twice, stay hard.
      mesh->add_smoothing_group(1);
    }
    if (other_primitives) {
      warn("points and lines are left out (only triangles are drawn)");
    }
    mesh->finish();
    out_.meshes.push_back(std::move(mesh));
  }
  return true;
}

// Splits a local matrix into position, rotation and scale, stores these in the item, and sets the
// node matrix from the same three values. What they cannot hold, such as shear, is thereby missing
// from both forms alike.
void BuilderC::set_transform(SceneItemC& item, const aiMatrix4x4& local) const {
  aiVector3D scaling;
  aiQuaternion rotation;
  aiVector3D position;
  local.Decompose(scaling, rotation, position);
  if (!std::isfinite(rotation.x) || !std::isfinite(rotation.y) || !std::isfinite(rotation.z) ||
      !std::isfinite(rotation.w) ||
      rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
              rotation.w * rotation.w <
          1e-12f) {
    // A node scaled to nothing (a way to hide it) has no rotation to take apart.
    rotation = aiQuaternion();
  }
  item.set_position(to_vector(position));
  // Scene text keeps a rotation as axis and angle: the quaternion those give, so that the
  // text reads back to this very model.
  Vector3C axis;
  float angle = 0.0f;
  QuatC orientation = to_quat(rotation.Normalize());
  // q and -q are the same turn. With w not negative the angle is at most half a turn: 270 degrees
  // about Z, with w about -0.707, becomes 90 degrees about -Z.
  if (orientation.w < 0.0f) {
    orientation = -orientation;
  }
  axis_angle(orientation, axis, angle);
  item.set_rotation(QuatC::from_axis_angle(axis, angle));
  item.set_scale(to_vector(scaling));
  Matrix3C scale;
  scale.set_scale(to_vector(scaling));
  Matrix3C turn;
  turn.set_rot(item.get_rotation());
  Matrix3C move;
  move.set_trans(to_vector(position));
  // With row vectors the leftmost matrix acts first: scale, then turn, then move. Another order
  // would scale the position or turn it about the origin.
  item.set_node_matrix(scale * turn * move);
}

// Makes the item for a node, attaches its meshes, hands the item to its parent and goes on to the
// children. The first failure ends the whole recursion with error set. Materials must exist before
// this runs, because the material index is limited by their count.
bool BuilderC::build_node(const aiNode* node, const aiNode* parent, SceneItemC* parent_item,
                          int depth, std::string& error) {
  const std::string node_name = in_quotes(node->mName.C_Str());
  // The tree comes from the file, and each level costs a call on the stack, so the depth is
  // bounded before anything is built.
  if (depth >= kMaxTreeDepth) {
    error = "node " + node_name + " nests deeper than " + std::to_string(kMaxTreeDepth) + " levels";
    return false;
  }
  // A node reached a second time ends the build. That keeps the parent links in nodes_ free of
  // loops, and world_matrix, node_moves and item_world_at rely on this to reach the root and stop.
  if (nodes_.count(node) != 0) {
    error = "node " + node_name + " is its own ancestor";
    return false;
  }
  aiMatrix4x4 local = node->mTransformation;
  if (parent == nullptr) {
    local = axis_ * local;
  }
  if (!finite(local)) {
    error = "node " + node_name + ": its transform is not finite";
    return false;
  }
  {
    // What position, rotation and scale cannot hold: shear, from scaling a child of a
    // rotated node along other axes than its own.
    aiVector3D s;
    aiQuaternion r;
    aiVector3D p;
    local.Decompose(s, r, p);
    // Puts the matrix together again from its parts and compares. The tolerance goes with the
    // largest entry: for a matrix whose largest entry is 2, a difference above 0.002 counts as
    // shear. The small starting size keeps the limit above zero for a node scaled to nothing.
    const aiMatrix4x4 again = aiMatrix4x4(s, r, p);
    float worst = 0.0f;
    float size = 1e-6f;
    for (unsigned row = 0; row < 3; ++row) {
      for (unsigned c = 0; c < 3; ++c) {
        worst = std::max(worst, std::fabs(again[row][c] - local[row][c]));
        size = std::max(size, std::fabs(local[row][c]));
      }
    }
    if (worst > 1e-3f * size) {
      warn("sheared node transforms are drawn without their shear");
    }
  }
  auto owned = std::make_unique<SceneItemC>();
  SceneItemC* item = owned.get();
  item->set_name(unique_name(node->mName.C_Str()));
  if (parent_item != nullptr) {
    item->set_parent_name(parent_item->get_name());
  }
  set_transform(*item, local);
  // Entered before the children are visited, so that a child which leads back to this node is
  // recognised.
  NodeInfoC& info = nodes_[node];
  info.item = item;
  info.parent = parent;
  if (node->mNumMeshes > 0 && node->mMeshes == nullptr) {
    error = "node " + node_name + " announces meshes it does not have";
    return false;
  }
  // An item holds one mesh. The first goes on the node's own item, and each further one gets a
  // child item that adds no movement of its own. A node "Car" with three meshes gives "Car",
  // "Car.mesh1" and "Car.mesh2", if those names are still free.
  for (unsigned m = 0; m < node->mNumMeshes; ++m) {
    const unsigned mesh = node->mMeshes[m];
    if (mesh >= scene_.mNumMeshes) {
      error = "node " + node_name + " names mesh " + std::to_string(mesh) + ", which is not there";
      return false;
    }
    SceneItemC* target = item;
    if (m > 0) {
      auto extra = std::make_unique<SceneItemC>();
      extra->set_name(unique_name(std::string(node->mName.C_Str()) + ".mesh" + std::to_string(m)));
      extra->set_parent_name(item->get_name());
      // Position and rotation are left as a new item has them; the scale is set to one explicitly,
      // so the mesh is drawn at the size of its node.
      extra->set_scale({1.0f, 1.0f, 1.0f});
      target = extra.get();
      info.mesh_items.push_back(target);
      item->add_child(std::move(extra));
    }
    // Mesh numbers in an item start at 1 and 0 or less means no mesh, which is why the readers
    // further down subtract 1. Material numbers start at 0.
    target->set_mesh_index(static_cast<std::int32_t>(mesh) + 1);
    target->set_material_index(static_cast<std::int32_t>(std::min(
        scene_.mMeshes[mesh]->mMaterialIndex, static_cast<unsigned>(out_.materials.size() - 1))));
  }
  // The item changes owner here, and the plain pointer item remains usable for the children below.
  if (parent_item != nullptr) {
    parent_item->add_child(std::move(owned));
  } else {
    out_.roots.push_back(std::move(owned));
  }
  if (node->mNumChildren > 0 && node->mChildren == nullptr) {
    error = "node " + node_name + " announces children it does not have";
    return false;
  }
  for (unsigned c = 0; c < node->mNumChildren; ++c) {
    if (node->mChildren[c] == nullptr) {
      error = "node " + node_name + " has a missing child";
      return false;
    }
    if (!build_node(node->mChildren[c], node, item, depth + 1, error)) {
      return false;
    }
  }
  return true;
}

// Gives the node's static transform including the up-axis turn. assimp's matrices act on column
// vectors, so each parent is multiplied on from the left: for a child C of the root R the result
// is axis_ * R * C. Returns false if the walk meets a node that build_node did not enter.
bool BuilderC::world_matrix(const aiNode* node, aiMatrix4x4& out) const {
  out = aiMatrix4x4();
  for (const aiNode* n = node; n != nullptr;) {
    const auto it = nodes_.find(n);
    if (it == nodes_.end()) {
      return false;
    }
    aiMatrix4x4 local = n->mTransformation;
    if (it->second.parent == nullptr) {
      local = axis_ * local;
    }
    out = local * out;
    n = it->second.parent;
  }
  return true;
}

// Picks the animation to play: the first if none is asked for, otherwise the one with that name,
// otherwise the one with that number. Asking for one that is not there is an error, but a file
// without animation is fine as long as none was asked for.
bool BuilderC::choose_animation(const OutsideReadOptionsC& options, std::string& error) {
  if (scene_.mNumAnimations == 0 || scene_.mAnimations == nullptr) {
    if (!options.animation.empty()) {
      error = "the file has no animation " + in_quotes(options.animation);
      return false;
    }
    return true;
  }
  std::size_t chosen = scene_.mNumAnimations;
  if (options.animation.empty()) {
    chosen = 0;
  } else {
    for (unsigned a = 0; a < scene_.mNumAnimations; ++a) {
      if (scene_.mAnimations[a] != nullptr &&
          options.animation == scene_.mAnimations[a]->mName.C_Str()) {
        chosen = a;
        break;
      }
    }
    const bool digits = std::all_of(options.animation.begin(), options.animation.end(),
                                    [](char c) { return c >= '0' && c <= '9'; });
    // A name goes before a number, so an animation named "2" is found before the one at index 2.
    // At most eight digits are accepted, up to 99999999, which keeps std::stoul from throwing on a
    // number too large.
    if (chosen == scene_.mNumAnimations && digits && options.animation.size() < 9) {
      const std::size_t index = std::stoul(options.animation);
      if (index < scene_.mNumAnimations) {
        chosen = index;
      }
    }
    if (chosen == scene_.mNumAnimations) {
      std::string names;
      // Lists at most the first twenty, so that a file with hundreds of animations still gives a
      // readable message.
      for (unsigned a = 0; a < scene_.mNumAnimations && a < 20; ++a) {
        names +=
            (a == 0 ? "" : ", ") + std::to_string(a) + " " +
            in_quotes(scene_.mAnimations[a] != nullptr ? scene_.mAnimations[a]->mName.C_Str() : "");
      }
      error =
          "the file has no animation " + in_quotes(options.animation) + " (it has " + names + ")";
      return false;
    }
  }
  animation_ = scene_.mAnimations[chosen];
  if (animation_ == nullptr) {
    error = "animation " + std::to_string(chosen) + " is missing";
    return false;
  }
  // The two readers' animations are matched by index alone. If their counts differ, an index could
  // mean different animations, so assimp's keys are used instead.
  if (gltf_ != nullptr && gltf_->animations.size() == scene_.mNumAnimations) {
    gltf_animation_ = &gltf_->animations[chosen];
  }
  if (scene_.mNumAnimations > 1) {
    result_.messages.push_back("animation " + std::to_string(chosen) + " " +
                               in_quotes(animation_->mName.C_Str()) + " plays, of " +
                               std::to_string(scene_.mNumAnimations) + " in the file");
  }
  return true;
}

// Samples one channel of a node into rows of numbers with their ticks. The caller passes either
// vkeys or qkeys and null for the other. Rotation rows come out as (w, x, y, z) from both sources,
// and the remaining rows have three numbers. samples_left_ bounds what all channels together may
// add.
bool BuilderC::channel_samples(const std::string& node_name, GltfPathC path,
                               const aiVectorKey* vkeys, const aiQuatKey* qkeys, unsigned count,
                               double tps, SamplesC& out, std::string& error) const {
  // glTF files say how their keys interpolate, which assimp forgets: their samplers win.
  if (gltf_animation_ != nullptr) {
    for (const GltfChannelC& channel : gltf_animation_->channels) {
      if (channel.node_name == node_name && channel.path == path) {
        const KeyKindC kind = channel.interpolation == GltfInterpolationC::step ? KeyKindC::step
                              : channel.interpolation == GltfInterpolationC::cubic
                                  ? KeyKindC::cubic
                                  : KeyKindC::linear;
        if (!sample_keys(channel.times, channel.values, channel.components, kind,
                         path == GltfPathC::rotation, out, samples_left_)) {
          error = "animation " + in_quotes(animation_->mName.C_Str()) + ": the keys of node " +
                  in_quotes(node_name) +
                  " have times out of order or out of range, or more frames to sample than a scene "
                  "may hold";
          return false;
        }
        // The width is checked before anything reads a row by position: the rotate below and the
        // callers take four numbers for a rotation and three otherwise.
        const std::size_t wanted = path == GltfPathC::rotation ? 4 : 3;
        for (const auto& row : out.values) {
          if (row.size() != wanted) {
            error = "animation " + in_quotes(animation_->mName.C_Str()) + ": the keys of node " +
                    in_quotes(node_name) + " have " + std::to_string(row.size()) +
                    " numbers each, not " + std::to_string(wanted);
            return false;
          }
        }
        if (path == GltfPathC::rotation) {
          // glTF keeps (x, y, z, w); assimp's keys are read as (w, x, y, z) below.
          for (auto& row : out.values) {
            // Brings the fourth number to the front: (1, 2, 3, 4) becomes (4, 1, 2, 3).
            std::rotate(row.begin(), row.begin() + 3, row.end());
          }
        }
        return true;
      }
    }
  }
  std::vector<double> times(count);
  std::vector<float> values;
  values.reserve(count * (qkeys != nullptr ? 4 : 3));
  for (unsigned k = 0; k < count; ++k) {
    if (qkeys != nullptr) {
      // Key times become seconds: tick 50 at 25 ticks a second is 2 seconds.
      times[k] = qkeys[k].mTime / tps;
      const aiQuaternion& q = qkeys[k].mValue;
      values.insert(values.end(), {q.w, q.x, q.y, q.z});
    } else {
      times[k] = vkeys[k].mTime / tps;
      const aiVector3D& v = vkeys[k].mValue;
      values.insert(values.end(), {v.x, v.y, v.z});
    }
  }
  if (!sample_keys(times, values, qkeys != nullptr ? 4 : 3, KeyKindC::linear, false, out,
                   samples_left_)) {
    error =
        "animation " + in_quotes(animation_->mName.C_Str()) + ": the keys of node " +
        in_quotes(node_name) +
        " have times out of order or out of range, or more frames to sample than a scene may hold";
    return false;
  }
  return true;
}

// Gives the items the tracks of the chosen animation. A part of a transform without keys keeps its
// static value from set_transform. Channels for nodes that are not in the tree are reported and
// skipped, while missing keys and numbers that are not finite end the read. Morph channels come
// last and need the targets that build has attached by then.
bool BuilderC::build_animation(std::string& error) {
  if (animation_ == nullptr) {
    return true;
  }
  const aiAnimation& animation = *animation_;
  double tps = animation.mTicksPerSecond;
  if (!std::isfinite(tps) || tps <= 0.0) {
    tps = 25.0;  // what assimp assumes of files that do not say
  }
  if (animation.mNumMeshChannels > 0) {
    warn("vertex animation (mesh channels) is left out");
  }
  for (unsigned c = 0; c < animation.mNumChannels; ++c) {
    const aiNodeAnim* channel = animation.mChannels != nullptr ? animation.mChannels[c] : nullptr;
    if (channel == nullptr) {
      error = "animation " + in_quotes(animation.mName.C_Str()) + " has a missing channel";
      return false;
    }
    const std::string node_name(channel->mNodeName.C_Str());
    const aiNode* node = scene_.mRootNode->FindNode(channel->mNodeName);
    const auto info = nodes_.find(node);
    if (node == nullptr || info == nodes_.end()) {
      result_.messages.push_back("animation " + in_quotes(animation.mName.C_Str()) +
                                 " moves node " + in_quotes(node_name) + ", which is not there");
      continue;
    }
    SceneItemC& item = *info->second.item;
    const bool root = info->second.parent == nullptr;
    // The up-axis turn as a quaternion, for the root's rotation keys.
    const aiQuaternion axis_turn{aiMatrix3x3(axis_)};
    if ((channel->mNumPositionKeys > 0 && channel->mPositionKeys == nullptr) ||
        (channel->mNumRotationKeys > 0 && channel->mRotationKeys == nullptr) ||
        (channel->mNumScalingKeys > 0 && channel->mScalingKeys == nullptr)) {
      error = "animation " + in_quotes(animation.mName.C_Str()) + ": node " + in_quotes(node_name) +
              " announces keys it does not have";
      return false;
    }
    // Checks the sampled rows before they become keys and moves last_tick_ forward to the
    // channel's final tick. Each of the three kinds of channel passes through here, so the longest
    // one decides the length of the scene.
    auto finite_rows = [&](const SamplesC& samples) {
      for (const auto& row : samples.values) {
        if (!std::all_of(row.begin(), row.end(), [](float v) { return std::isfinite(v); })) {
          error = "animation " + in_quotes(animation.mName.C_Str()) + ": node " +
                  in_quotes(node_name) + " has a key that is not a finite number";
          return false;
        }
      }
      if (!samples.ticks.empty()) {
        last_tick_ = std::max(last_tick_, samples.ticks.back());
      }
      return true;
    };
    if (channel->mNumPositionKeys > 0) {
      SamplesC samples;
      if (!channel_samples(node_name, GltfPathC::translation, channel->mPositionKeys, nullptr,
                           channel->mNumPositionKeys, tps, samples, error) ||
          !finite_rows(samples)) {
        return false;
      }
      // Keys replace the node's static transform, and for the root that transform contained the
      // up-axis turn. Without it here, the model would tip over as soon as the root is animated.
      if (root) {
        for (auto& row : samples.values) {
          const aiVector3D moved = axis_ * aiVector3D(row[0], row[1], row[2]);
          row = {moved.x, moved.y, moved.z};
        }
      }
      item.set_position_track(point3_track(samples));
    }
    if (channel->mNumRotationKeys > 0) {
      SamplesC samples;
      if (!channel_samples(node_name, GltfPathC::rotation, nullptr, channel->mRotationKeys,
                           channel->mNumRotationKeys, tps, samples, error) ||
          !finite_rows(samples)) {
        return false;
      }
      std::vector<QuatC> values;
      values.reserve(samples.values.size());
      for (const auto& row : samples.values) {
        aiQuaternion q(row[0], row[1], row[2], row[3]);
        if (root) {
          // The turn stands on the left, so it acts after the node's own rotation, just as axis_ *
          // local does in build_node.
          q = axis_turn * q;
        }
        values.push_back(to_quat(q.Normalize()));
      }
      item.set_rotation_track(rotation_track(values, samples.ticks));
    }
    // Scale keys need no up-axis turn even on the root: scaling acts first, along the node's own
    // axes, and the turn comes after it.
    if (channel->mNumScalingKeys > 0) {
      SamplesC samples;
      if (!channel_samples(node_name, GltfPathC::scale, channel->mScalingKeys, nullptr,
                           channel->mNumScalingKeys, tps, samples, error) ||
          !finite_rows(samples)) {
        return false;
      }
      item.set_scale_track(point3_track(samples));
      // Scale keys come with keys of the axes they scale along (here the node's own), as
      // scene text writes them on one line.
      auto axis = std::make_unique<RotationTrackC>();
      axis->set_interpolation(TRACK_LINEAR);
      for (const std::int32_t tick : samples.ticks) {
        RotationKeyC& key = axis->new_key();
        key.time = tick;
        key.axis = Vector3C(0.0f, 0.0f, 0.0f);
      }
      axis->prepare(true);
      item.set_scale_axis_track(std::move(axis));
    }
  }
  for (unsigned c = 0; c < animation.mNumMorphMeshChannels; ++c) {
    const aiMeshMorphAnim* channel =
        animation.mMorphMeshChannels != nullptr ? animation.mMorphMeshChannels[c] : nullptr;
    if (channel == nullptr) {
      error = "animation " + in_quotes(animation.mName.C_Str()) + " has a missing morph channel";
      return false;
    }
    if (!build_morph(*channel, tps, error)) {
      return false;
    }
  }
  return true;
}

// Turns one morph channel into a weight track for each item of the node that has targets. The glTF
// sampler is preferred, and assimp's keys are the fallback. An unknown node is only reported and
// does not end the read.
bool BuilderC::build_morph(const aiMeshMorphAnim& channel, double tps, std::string& error) {
  // assimp names a morph channel after its node, sometimes with "*<mesh>" after it.
  std::string node_name(channel.mName.C_Str());
  const aiNode* node = scene_.mRootNode->FindNode(node_name.c_str());
  if (node == nullptr && node_name.find('*') != std::string::npos) {
    node_name = node_name.substr(0, node_name.find('*'));
    node = scene_.mRootNode->FindNode(node_name.c_str());
  }
  const auto info = nodes_.find(node);
  if (node == nullptr || info == nodes_.end()) {
    result_.messages.push_back("animation " + in_quotes(animation_->mName.C_Str()) +
                               " morphs node " + in_quotes(node_name) + ", which is not there");
    return true;
  }
  if (channel.mNumKeys > 0 && channel.mKeys == nullptr) {
    error = "animation " + in_quotes(animation_->mName.C_Str()) + ": node " + in_quotes(node_name) +
            " announces morph keys it does not have";
    return false;
  }
  // A node's further meshes sit on items of their own with their own targets, so the channel is
  // applied to each of them.
  std::vector<SceneItemC*> items{info->second.item};
  items.insert(items.end(), info->second.mesh_items.begin(), info->second.mesh_items.end());
  for (SceneItemC* item : items) {
    const std::int32_t mesh_index = item->get_mesh_index() - 1;
    // The list holds the mesh itself and then the targets, so fewer than two entries leave nothing
    // to blend.
    if (mesh_index < 0 || item->get_morph_targets().size() < 2) {
      continue;
    }
    const std::size_t targets = item->get_morph_targets().size() - 1;
    SamplesC samples;
    bool from_gltf = false;
    if (gltf_animation_ != nullptr) {
      for (const GltfChannelC& gltf : gltf_animation_->channels) {
        if (gltf.node_name == node_name && gltf.path == GltfPathC::weights) {
          const KeyKindC kind = gltf.interpolation == GltfInterpolationC::step ? KeyKindC::step
                                : gltf.interpolation == GltfInterpolationC::cubic
                                    ? KeyKindC::cubic
                                    : KeyKindC::linear;
          if (!sample_keys(gltf.times, gltf.values, gltf.components, kind, false, samples,
                           samples_left_)) {
            error = "animation " + in_quotes(animation_->mName.C_Str()) +
                    ": the morph keys of node " + in_quotes(node_name) +
                    " have times out of order or out of range, or more frames to sample than a "
                    "scene may hold";
            return false;
          }
          from_gltf = true;
          break;
        }
      }
    }
    if (!from_gltf) {
      std::vector<double> times;
      std::vector<float> values;
      for (unsigned k = 0; k < channel.mNumKeys; ++k) {
        const aiMeshMorphKey& key = channel.mKeys[k];
        if (key.mNumValuesAndWeights > 0 && (key.mValues == nullptr || key.mWeights == nullptr)) {
          error = "animation " + in_quotes(animation_->mName.C_Str()) + ": node " +
                  in_quotes(node_name) + " has a morph key without weights";
          return false;
        }
        times.push_back(key.mTime / tps);
        // A key names only the targets it weighs. The others stay at 0 in this row, which makes
        // the rows equally long as sample_keys is told.
        std::vector<float> row(targets, 0.0f);
        for (unsigned j = 0; j < key.mNumValuesAndWeights; ++j) {
          // The target number comes from the file and is used as an index into row on the next
          // step, so it must be below the count.
          if (key.mValues[j] >= targets) {
            error = "animation " + in_quotes(animation_->mName.C_Str()) + ": node " +
                    in_quotes(node_name) + " weighs morph target " +
                    std::to_string(key.mValues[j]) + " of " + std::to_string(targets);
            return false;
          }
          row[key.mValues[j]] = static_cast<float>(key.mWeights[j]);
        }
        values.insert(values.end(), row.begin(), row.end());
      }
      if (!sample_keys(times, values, targets, KeyKindC::linear, false, samples, samples_left_)) {
        error = "animation " + in_quotes(animation_->mName.C_Str()) + ": the morph keys of node " +
                in_quotes(node_name) +
                " have times out of order or out of range, or more frames to sample than a scene "
                "may hold";
        return false;
      }
    }
    auto track = std::make_unique<MorphTrackC>();
    for (std::size_t i = 0; i < samples.ticks.size(); ++i) {
      MorphKeyC& key = track->new_key();
      key.time = samples.ticks[i];
      make_linear(key);
      // The first target is the mesh itself, so the weights of the file's targets blend
      // in as differences from it.
      float sum = 0.0f;
      key.weights.assign(targets + 1, 0.0f);
      // A row with fewer numbers than targets leaves the rest at 0, and surplus numbers are
      // ignored.
      for (std::size_t t = 0; t < targets && t < samples.values[i].size(); ++t) {
        const float w = samples.values[i][t];
        if (!std::isfinite(w)) {
          error = "animation " + in_quotes(animation_->mName.C_Str()) + ": node " +
                  in_quotes(node_name) + " has a morph weight that is not a finite number";
          return false;
        }
        key.weights[t + 1] = w;
        sum += w;
      }
      // The weights then add up to 1. File weights 0.25 and 0.5 give 0.25, 0.25 and 0.5, which
      // equals the mesh plus a quarter of the first difference and half of the second. If the
      // file's weights sum to more than 1, the mesh's own weight is negative, and the sum still
      // holds.
      key.weights[0] = 1.0f - sum;
    }
    if (!samples.ticks.empty()) {
      last_tick_ = std::max(last_tick_, samples.ticks.back());
    }
    track->sort_keys();
    // Replaces the track with the static weights that build gave the item.
    item->set_morph_track(std::move(track));
  }
  return true;
}

// Tells whether the chosen animation has a channel for the node or for one of its ancestors, since
// a still camera on a moving arm moves as well. It relies on build_animation having run, which
// fails if the channel array is missing.
bool BuilderC::node_moves(const aiNode* node) const {
  if (animation_ == nullptr) {
    return false;
  }
  // Up the tree as it was built (never assimp's own parent links, which nothing checked).
  for (const aiNode* n = node; n != nullptr;) {
    for (unsigned c = 0; c < animation_->mNumChannels; ++c) {
      if (animation_->mChannels[c] != nullptr && animation_->mChannels[c]->mNodeName == n->mName) {
        return true;
      }
    }
    const auto it = nodes_.find(n);
    n = it == nodes_.end() ? nullptr : it->second.parent;
  }
  return false;
}

// The node's drawing transform at a tick, composed from the items' own tracks the way
// the player composes them, as a row-vector matrix.
Matrix3C BuilderC::item_world_at(const aiNode* node, std::int32_t tick) const {
  Matrix3C world;
  world.set_identity();
  for (const aiNode* n = node; n != nullptr;) {
    const auto it = nodes_.find(n);
    if (it == nodes_.end()) {
      break;
    }
    const SceneItemC& item = *it->second.item;
    // A track takes the place of the static value, part by part. The root's up-axis turn is
    // already in both, so axis_ does not appear here.
    const Vector3C position = item.get_position_track() != nullptr
                                  ? item.get_position_track()->evaluate(tick)
                                  : item.get_position();
    const QuatC rotation = item.get_rotation_track() != nullptr
                               ? item.get_rotation_track()->evaluate(tick)
                               : item.get_rotation();
    const Vector3C scale = item.get_scale_track() != nullptr
                               ? item.get_scale_track()->evaluate(tick)
                               : item.get_scale();
    Matrix3C s;
    s.set_scale(scale);
    Matrix3C r;
    r.set_rot(rotation);
    Matrix3C t;
    t.set_trans(position);
    // With row vectors the child's matrix stands on the left and each parent is added on the
    // right, the mirror image of world_matrix.
    world = world * (s * r * t);
    n = it->second.parent;
  }
  return world;
}

// Measures the static pose over all nodes that carry meshes. A mesh used by two nodes counts at
// both places. The mesh numbers were checked in build_node, so this has to run after it.
void BuilderC::find_bounds() {
  bool any = false;
  for (const auto& [node, info] : nodes_) {
    aiMatrix4x4 world;
    if (!world_matrix(node, world)) {
      continue;
    }
    for (unsigned m = 0; m < node->mNumMeshes; ++m) {
      const aiMesh* mesh = scene_.mMeshes[node->mMeshes[m]];
      for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        const aiVector3D p = world * mesh->mVertices[v];
        // The first point sets both corners. Starting from zero would pull the origin into the box
        // of a model that stands far away from it.
        if (!any) {
          bounds_min_ = bounds_max_ = p;
          any = true;
        }
        bounds_min_ = aiVector3D(std::min(bounds_min_.x, p.x), std::min(bounds_min_.y, p.y),
                                 std::min(bounds_min_.z, p.z));
        bounds_max_ = aiVector3D(std::max(bounds_max_.x, p.x), std::max(bounds_max_.y, p.y),
                                 std::max(bounds_max_.z, p.z));
      }
    }
  }
}

// The roll the player's look-at needs (up is Z there) so that the camera's own up
// vector points up in the picture.
float camera_roll(const Vector3C& eye, const Vector3C& target, const Vector3C& up) {
  // f points from the target back to the eye, s to the right and v up in a picture without roll.
  const aiVector3D f = aiVector3D(eye.x - target.x, eye.y - target.y, eye.z - target.z).Normalize();
  // If the view runs straight up or down, Z gives no sideways direction, so the roll is taken as
  // 0.
  aiVector3D s = aiVector3D(0.0f, 0.0f, 1.0f) ^ f;
  if (s.Length() < 1e-6f) {
    return 0.0f;
  }
  s.Normalize();
  const aiVector3D v = (f ^ s).Normalize();
  aiVector3D u(up.x, up.y, up.z);
  // Removes the part of the up vector that lies along the view, because only its direction within
  // the picture counts. If nothing is left, there is no roll to measure.
  u -= f * (u * f);
  if (u.Length() < 1e-6f) {
    return 0.0f;
  }
  u.Normalize();
  // The signed angle from v to u about f. For an eye at (0,-10,0) looking at the origin, v is
  // (0,0,1): an up vector of (0,0,1) gives 0, and (1,0,0) gives minus a quarter turn.
  return std::atan2((v ^ u) * f, v * u);
}

// Adds each camera of the file with its pose as plain values, plus an item at the top of the tree
// that refers to it. The camera stands in world coordinates and not under its node, so a moving
// node's path is written into the camera's own tracks. Needs the bounds, last_tick_ and the items'
// tracks.
void BuilderC::build_cameras() {
  const float size = (bounds_max_ - bounds_min_).Length();
  const aiVector3D centre = (bounds_min_ + bounds_max_) * 0.5f;
  for (unsigned i = 0; i < scene_.mNumCameras; ++i) {
    const aiCamera* source = scene_.mCameras[i];
    if (source == nullptr) {
      continue;
    }
    // assimp links a camera to its place in the tree only by an equal name.
    const aiNode* node = scene_.mRootNode->FindNode(source->mName);
    auto camera = std::make_unique<CameraC>();
    camera->set_name(unique_name(source->mName.C_Str()));
    if (source->mOrthographicWidth > 0.0f || source->mHorizontalFOV <= 0.0f) {
      warn("orthographic cameras are drawn in perspective");
    }
    // The scene model's field of view is the whole horizontal angle, and so is what
    // assimp's readers give (its documentation says half: Blender's default camera comes
    // as 0.8576, the 49.1 degrees Blender shows); glTF files give a vertical angle, which
    // assimp passes on as it is, so theirs is taken from the file itself.
    float fov = source->mHorizontalFOV;
    if (gltf_ != nullptr) {
      fov = source->mHorizontalFOV > 0.0f ? source->mHorizontalFOV : 0.7f;
      for (const GltfCameraC& gltf : gltf_->cameras) {
        if (gltf.node_name == source->mName.C_Str()) {
          const double aspect = gltf.aspect > 0.0 ? gltf.aspect : 1.0;
          // Goes from the vertical to the horizontal angle through the tangent, because the aspect
          // ratio scales the picture plane and not the angle. With 90 degrees and an aspect of 2
          // this is 2 * atan(1 * 2), about 127 degrees. Without an aspect a square picture is
          // assumed.
          fov = static_cast<float>(2.0 * std::atan(std::tan(gltf.yfov / 2.0) * aspect));
        }
      }
    }
    // A perspective view needs an angle above 0 and below pi. Values outside that, or just short
    // of pi, are replaced by 45 degrees.
    if (!std::isfinite(fov) || fov <= 0.0f || fov >= 3.1f) {
      fov = 0.7854f;
    }
    camera->set_field_of_view(fov);
    // The player puts the near plane one unit further than the camera says.
    const float near_plane = std::isfinite(source->mClipPlaneNear) ? source->mClipPlaneNear : 0.0f;
    if (near_plane < 1.0f) {
      warn("cameras' near planes closer than one unit are drawn at one unit");
    }
    // Takes back the unit that the player adds: a near plane at 5 is stored as 4 and drawn at 5.
    // It stops at 0, so 0.1 is drawn at 1.
    camera->set_near(std::max(near_plane - 1.0f, 0.0f));
    camera->set_far(std::isfinite(source->mClipPlaneFar) && source->mClipPlaneFar > 1.0f
                        ? source->mClipPlaneFar
                        : 1000.0f);
    aiMatrix4x4 world;
    if (node == nullptr || !world_matrix(node, world)) {
      // Without a node there is no transform to follow, but the up-axis turn is still needed.
      world = axis_;
    }
    aiVector3D look = source->mLookAt;
    aiVector3D eye_local = finite(source->mPosition) ? source->mPosition : aiVector3D();
    aiVector3D up_local = finite(source->mUp) ? source->mUp : aiVector3D(0.0f, 1.0f, 0.0f);
    if (gltf_ != nullptr) {
      // A glTF camera sits at its node's origin looking down the node's -Z with +Y up;
      // assimp also copies the node's translation into the camera, which would count it
      // twice.
      eye_local = aiVector3D();
      look = aiVector3D(0.0f, 0.0f, -1.0f);
      up_local = aiVector3D(0.0f, 1.0f, 0.0f);
    }
    if (look.Length() < 1e-6f || !finite(look)) {
      look = aiVector3D(0.0f, 0.0f, -1.0f);
    }
    // The target goes as far along the view as the scene's middle lies, so that tools
    // that show it find it near the model.
    const aiVector3D eye_world = world * eye_local;
    aiVector3D dir_world = aiMatrix3x3(world) * look;
    dir_world.Normalize();
    // The product of the two vectors is how far ahead the middle of the scene lies. With a scene
    // 100 across and its middle 30 ahead, the target is 30 away; if the middle lies behind the
    // camera, it is a tenth of the size, 10. It is at least 1, so eye and target do not coincide.
    const float distance = std::max(1.0f, std::max((centre - eye_world) * dir_world, 0.1f * size));
    const aiVector3D target_local = eye_local + look.NormalizeSafe() * 1.0f;
    // Carries the camera through one drawing matrix and gives the eye, the target and the up
    // direction in world coordinates. The static pose and each sampled tick use it, so both follow
    // the same rule.
    auto place = [&](const Matrix3C& drawing, Vector3C& eye, Vector3C& target, Vector3C& up) {
      // Row vectors: p * M.
      const Vector3C e = to_vector(eye_local) * drawing;
      const Vector3C t = to_vector(target_local) * drawing;
      Vector3C direction = t - e;
      const float length = direction.length();
      if (length > 0.0f) {
        // The matrix may scale the one-unit step to the target. Dividing by its length puts the
        // target at the chosen distance at each tick, whatever the node's scale is.
        direction = direction * (distance / length);
      }
      eye = e;
      target = e + direction;
      // Transforms a point above the eye and subtracts the eye again, so the translation cancels
      // out and a direction remains.
      up = (to_vector(eye_local + up_local) * drawing) - e;
    };
    Matrix3C drawing;
    {
      // The static pose, from the same matrix assimp gives.
      drawing.set_identity();
      for (unsigned r = 0; r < 3; ++r) {
        // assimp's matrix acts on column vectors, so its columns become the rows here, and the
        // translation from its last column becomes the fourth row.
        drawing.m[r] = Vector3C(world[0][r], world[1][r], world[2][r]);
      }
      drawing.m[3] = Vector3C(world[0][3], world[1][3], world[2][3]);
    }
    Vector3C eye;
    Vector3C target;
    Vector3C up;
    place(drawing, eye, target, up);
    camera->set_position(eye);
    camera->set_target_position(target);
    // Scene text keeps a camera's roll only as a track: a rolled camera gets one key.
    const float roll = camera_roll(eye, target, up);
    if (std::fabs(roll) > 1e-5f) {
      auto roll_track = std::make_unique<FloatTrackC>();
      roll_track->set_interpolation(TRACK_LINEAR);
      roll_track->new_key().value = roll;
      roll_track->prepare();
      camera->set_roll_track(std::move(roll_track));
      camera->set_roll(roll);
    }
    // Eye, target and roll are sampled once a frame, because the path of a camera under turning
    // parents is not a straight line between the nodes' own keys.
    if (node != nullptr && node_moves(node)) {
      auto eye_track = std::make_unique<Point3TrackC>();
      auto target_track = std::make_unique<Point3TrackC>();
      auto roll_track = std::make_unique<FloatTrackC>();
      eye_track->set_interpolation(TRACK_LINEAR);
      target_track->set_interpolation(TRACK_LINEAR);
      roll_track->set_interpolation(TRACK_LINEAR);
      for (std::int32_t tick = 0;; tick += kOutsideTicksPerFrame) {
        // Holds the last key at the end of the animation: if that lies two and a half frames in,
        // the keys are at frames 0, 1, 2 and 2.5. At least one key is written, even when
        // last_tick_ is 0.
        const std::int32_t at = std::min(tick, last_tick_);
        place(item_world_at(node, at), eye, target, up);
        auto& e = eye_track->new_key();
        e.time = at;
        e.value = eye;
        auto& t = target_track->new_key();
        t.time = at;
        t.value = target;
        auto& r = roll_track->new_key();
        r.time = at;
        r.value = camera_roll(eye, target, up);
        // Also ends when the sampling allowance is used up. The key just written then holds the
        // last pose. One unit is charged for each tick, not for each of the three tracks.
        if (at >= last_tick_ || samples_left_ == 0) {
          break;
        }
        --samples_left_;
      }
      eye_track->prepare();
      target_track->prepare();
      roll_track->prepare();
      camera->set_position_track(std::move(eye_track));
      camera->set_target_track(std::move(target_track));
      // Takes the place of the single-key roll track set for the static pose.
      camera->set_roll_track(std::move(roll_track));
    }
    auto item = std::make_unique<CameraItemC>();
    item->set_name(camera->get_name());
    // Read before the camera is added to the list, so the size is the index it is about to get.
    item->set_camera_index(static_cast<std::int32_t>(out_.cameras.size()));
    out_.cameras.push_back(std::move(camera));
    out_.roots.push_back(std::move(item));
  }
}

// Adds the file's lights to the scene as points in world coordinates. Unlike cameras they get no
// item in the tree. Directional lights take their place from the bounds, so find_bounds has to
// come first.
void BuilderC::build_lights() {
  // At least 1, so that a tiny or empty model still has its directional lights well away from it.
  const float size = std::max((bounds_max_ - bounds_min_).Length(), 1.0f);
  const aiVector3D centre = (bounds_min_ + bounds_max_) * 0.5f;
  for (unsigned i = 0; i < scene_.mNumLights; ++i) {
    const aiLight* source = scene_.mLights[i];
    if (source == nullptr) {
      continue;
    }
    if (source->mType == aiLightSource_AMBIENT) {
      warn("ambient lights are left out");
      continue;
    }
    const aiNode* node = scene_.mRootNode->FindNode(source->mName);
    aiMatrix4x4 world;
    if (node == nullptr || !world_matrix(node, world)) {
      world = axis_;
    }
    auto light = std::make_unique<LightC>();
    light->set_name(unique_name(source->mName.C_Str()));
    aiColor3D colour = source->mColorDiffuse;
    if (!std::isfinite(colour.r) || !std::isfinite(colour.g) || !std::isfinite(colour.b)) {
      colour = aiColor3D(1.0f, 1.0f, 1.0f);
    }
    const float brightest = std::max({colour.r, colour.g, colour.b});
    // Divides by the strongest channel, which keeps the hue: (4, 2, 1) becomes (1, 0.5, 0.25).
    if (brightest > 1.0f) {
      // Physical intensities (glTF's candela, FBX's percentages) become full brightness.
      colour = aiColor3D(colour.r / brightest, colour.g / brightest, colour.b / brightest);
      warn("light intensities above full brightness are drawn at full brightness");
    }
    light->set_diffuse(
        ColorC(std::max(colour.r, 0.0f), std::max(colour.g, 0.0f), std::max(colour.b, 0.0f), 1.0f));
    aiVector3D local = finite(source->mPosition) ? source->mPosition : aiVector3D();
    aiVector3D shining = source->mDirection;
    if (gltf_ != nullptr) {
      // glTF lights sit at their node's origin shining down its -Z; assimp's copy of the
      // place would count it twice, as with cameras.
      local = aiVector3D();
      shining = aiVector3D(0.0f, 0.0f, -1.0f);
    }
    if (source->mType == aiLightSource_DIRECTIONAL) {
      // Lights of the scene model are points: one far away against the light's direction.
      warn("directional lights are drawn as point lights far away");
      // The 3x3 part leaves out the node's position, which means nothing for a direction.
      aiVector3D direction = aiMatrix3x3(world) * shining;
      if (direction.Length() < 1e-6f || !finite(direction)) {
        direction = aiVector3D(0.0f, 0.0f, -1.0f);
      }
      direction.Normalize();
      // Goes back along the light's direction from the middle of the scene. For a model 50 across
      // the light stands 500 away, where its rays reach the model nearly parallel.
      light->set_position(to_vector(centre - direction * (10.0f * size)));
    } else {
      if (source->mType == aiLightSource_SPOT) {
        warn("spot lights are drawn as point lights (the cone is left out)");
      } else if (source->mType == aiLightSource_AREA) {
        warn("area lights are drawn as point lights");
      }
      light->set_position(to_vector(world * local));
      if (node != nullptr && node_moves(node)) {
        auto track = std::make_unique<Point3TrackC>();
        track->set_interpolation(TRACK_LINEAR);
        // One key a frame up to last_tick_ and within the sampling allowance, as for cameras.
        for (std::int32_t tick = 0;; tick += kOutsideTicksPerFrame) {
          const std::int32_t at = std::min(tick, last_tick_);
          auto& key = track->new_key();
          key.time = at;
          key.value = to_vector(local) * item_world_at(node, at);
          if (at >= last_tick_ || samples_left_ == 0) {
            break;
          }
          --samples_left_;
        }
        track->prepare();
        light->set_position_track(std::move(track));
      }
    }
    light->evaluate(0, 0);
    out_.lights.push_back(std::move(light));
  }
}

// Runs the steps in the order they depend on each other and stops at the first that fails, with
// error set. The scene may then be half filled, and the caller drops it.
bool BuilderC::build(const OutsideReadOptionsC& options, std::string& error) {
  if (scene_.mRootNode == nullptr) {
    error = "the file holds no scene";
    return false;
  }
  // Set before the tree is built, because build_node multiplies it into the root.
  axis_ = up_axis();
  // The order matters: build_node limits material numbers by the finished material list and reads
  // the meshes' material indexes, which build_meshes has checked for missing meshes by then.
  if (!choose_animation(options, error) || !build_materials(error) || !build_meshes(error) ||
      !build_node(scene_.mRootNode, nullptr, nullptr, 0, error)) {
    return false;
  }
  // Morph targets: the mesh itself first, then every target as the whole set of points.
  for (auto& entry : nodes_) {
    NodeInfoC& info = entry.second;
    std::vector<SceneItemC*> items{info.item};
    items.insert(items.end(), info.mesh_items.begin(), info.mesh_items.end());
    for (SceneItemC* item : items) {
      const std::int32_t index = item->get_mesh_index() - 1;
      if (index < 0) {
        continue;
      }
      // The index can be used directly because build_node accepted only mesh numbers that exist.
      const aiMesh* mesh = scene_.mMeshes[index];
      if (mesh->mNumAnimMeshes == 0 || mesh->mAnimMeshes == nullptr) {
        continue;
      }
      MorphTargetList& targets = item->get_morph_targets();
      std::vector<Vector3C> base;
      base.reserve(mesh->mNumVertices);
      for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
        base.push_back(to_vector(mesh->mVertices[v]));
      }
      targets.push_back(std::move(base));
      std::vector<float> weights{1.0f};
      for (unsigned a = 0; a < mesh->mNumAnimMeshes; ++a) {
        const aiAnimMesh* target = mesh->mAnimMeshes[a];
        // A target replaces the whole set of points, so it must give as many as the mesh has.
        // Otherwise its points could not be paired with the mesh's vertices.
        if (target == nullptr || target->mVertices == nullptr ||
            target->mNumVertices != mesh->mNumVertices) {
          error = "mesh " + in_quotes(mesh->mName.C_Str()) + ": morph target " + std::to_string(a) +
                  " does not give every vertex";
          return false;
        }
        std::vector<Vector3C> points;
        points.reserve(mesh->mNumVertices);
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
          if (!finite(target->mVertices[v])) {
            error = "mesh " + in_quotes(mesh->mName.C_Str()) + ": morph target " +
                    std::to_string(a) + " has a point that is not finite";
            return false;
          }
          points.push_back(to_vector(target->mVertices[v]));
        }
        targets.push_back(std::move(points));
        const float w = std::isfinite(target->mWeight) ? target->mWeight : 0.0f;
        weights.push_back(w);
        // Keeps the sum at 1, as build_morph does for its keys: targets weighted 0.25 and 0.5
        // leave 0.25 for the mesh itself.
        weights[0] -= w;
      }
      // Without animation the mesh shows its targets' own weights.
      auto track = std::make_unique<MorphTrackC>();
      MorphKeyC& key = track->new_key();
      make_linear(key);
      key.weights = std::move(weights);
      item->set_morph_track(std::move(track));
    }
  }
  // Comes after the morph targets, since build_morph skips items whose target list is still empty
  // and replaces the static weight track made above.
  if (!build_animation(error)) {
    return false;
  }
  // The bounds decide where camera targets and directional lights go. Both steps below also sample
  // the tracks up to last_tick_, so they follow build_animation.
  find_bounds();
  build_cameras();
  build_lights();
  out_.frame_speed = kOutsideFrameSpeed;
  out_.ticks_per_frame = kOutsideTicksPerFrame;
  out_.first_frame = 0;
  // Rounds up, so that the last key lies within the range: an end two and a half frames in gives
  // last frame 3. Without animation it is 0.
  out_.last_frame = (last_tick_ + kOutsideTicksPerFrame - 1) / kOutsideTicksPerFrame;
  return true;
}

std::string lower(std::string text) {
  for (char& c : text) {
    // The cast matters because std::tolower is undefined for negative values, which a plain char
    // can have beyond ASCII.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Makes a library's error text fit one line: line breaks become spaces, spaces at the end go, and
// the rest passes through printable_text.
std::string one_line(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  while (!text.empty() && text.back() == ' ') {
    text.pop_back();
  }
  return korv::printable_text(text);
}

}  // namespace

// Accepts an extension with or without its dot and in either case, so "OBJ" is asked for as
// ".obj". An empty text, a lone dot, or anything with path, wildcard or list characters is refused
// without asking assimp.
bool assimp_reads_extension(const std::string& extension) {
  std::string name = lower(extension);
  if (!name.empty() && name.front() != '.') {
    name.insert(name.begin(), '.');
  }
  if (name.size() < 2 || name.find_first_of("/\\*;") != std::string::npos) {
    return false;
  }
  const Assimp::Importer importer;
  return importer.IsExtensionSupported(name);
}

// Reads the file at path into a new scene, or returns null with a one-line reason in error. The
// result can already hold messages when the read fails, such as those about files that were
// refused.
std::unique_ptr<WzrSceneC> read_assimp_scene(const std::string& path,
                                             const OutsideReadOptionsC& options,
                                             OutsideReadResultC& result, std::string& error) {
  korv::FileBytesC file;
  if (!file.read(path.c_str(), kOutsideSceneLimit)) {
    error = file.error();
    return nullptr;
  }
  if (file.bytes().empty()) {
    error = "the file is empty";
    return nullptr;
  }
  std::error_code ec;
  // The absolute path gives the folder from which companion files may come, even when the path is
  // a bare file name without one.
  const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  const std::filesystem::path folder = absolute.parent_path();
  const std::string extension = lower(std::filesystem::path(path).extension().string());
  const std::string stem = std::filesystem::path(path).stem().string();

  // Checks the counts that the file announces before assimp gets to see the bytes.
  if (!announced_counts_fit(file.bytes(), extension, error)) {
    return nullptr;
  }
  GltfExtrasC gltf;
  bool have_gltf = false;
  // Judged by the first four bytes and not by the name, so a binary glTF file with another
  // extension takes this way too.
  const bool binary_gltf = file.bytes().substr(0, 4) == "glTF";
  if (extension == ".gltf" || extension == ".glb" || binary_gltf) {
    // A glTF 2.0 file tinygltf cannot make sense of is not handed to assimp either; glTF
    // 1.0 and Draco-compressed files, which tinygltf does not read, go to assimp alone.
    std::string problem;
    bool parsed = false;
    try {
      have_gltf = read_gltf_extras(file.bytes(), binary_gltf, folder, gltf, parsed, problem);
    } catch (const std::exception& e) {
      problem = e.what();
    }
    const bool assimp_alone = !parsed && (gltf_major_version(file.bytes(), binary_gltf) == 1 ||
                                          gltf_draco_compressed(file.bytes(), binary_gltf));
    if (!have_gltf && !assimp_alone) {
      error = one_line(problem);
      return nullptr;
    }
    if (!have_gltf) {
      // Clears whatever the failed parse may have filled in. The builder is given no glTF data in
      // this case.
      gltf = GltfExtrasC();
      result.messages.push_back("the file's animation samplers are taken from assimp, every key "
                                "as linear (" + one_line(problem) + ")");
    }
    if (!gltf_primitives_sound(file.bytes(), binary_gltf, error)) {
      return nullptr;
    }
  }

  Assimp::Importer importer;
  // The scene file is handed over from memory already read (and bounded); what it brings
  // along comes from its own folder only.
  auto files = std::make_unique<FolderFilesC>(folder, absolute.string(), std::string(file.bytes()));
  // The importer takes ownership of both handlers, so plain pointers are kept to ask them
  // afterwards. They are valid as long as the importer lives, which is to the end of this
  // function.
  FolderFilesC* files_seen = files.get();
  importer.SetIOHandler(files.release());
  auto deadline = std::make_unique<DeadlineC>();
  DeadlineC* deadline_seen = deadline.get();
  importer.SetProgressHandler(deadline.release());
  // Works together with the sorting by primitive type below: points and lines are split off and
  // then removed, which leaves triangles to the builder.
  importer.SetPropertyInteger(AI_CONFIG_PP_SBP_REMOVE,
                              aiPrimitiveType_POINT | aiPrimitiveType_LINE);
  // With pivots preserved, assimp puts extra helper nodes into the tree of an FBX file. Without
  // them each node keeps a single transform, which is what the items and tracks are built from.
  importer.SetPropertyBool(AI_CONFIG_IMPORT_FBX_PRESERVE_PIVOTS, false);
  importer.SetPropertyBool(AI_CONFIG_IMPORT_NO_SKELETON_MESHES, true);
  const unsigned steps = aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                         aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                         aiProcess_ValidateDataStructure;
  const aiScene* scene = nullptr;
  try {
    // The same text as was given to FolderFilesC as its main path. Only on an exact match does
    // Open serve the bytes from memory.
    scene = importer.ReadFile(absolute.string(), steps);
  } catch (const std::exception& e) {
    error = one_line(e.what());
    return nullptr;
  }
  // Passed on before the checks below, so that the user learns of a refused companion file even if
  // the read failed because of it.
  for (const std::string& refused : files_seen->refused()) {
    result.messages.push_back(refused);
  }
  // Asked before the test for null: a read that was stopped also yields no scene, and this reason
  // is clearer than the importer's own text.
  if (deadline_seen->expired()) {
    error = "reading the file took longer than " + std::to_string(kReadTimeLimit.count()) +
            " seconds and was stopped";
    return nullptr;
  }
  if (scene == nullptr) {
    const std::string why = one_line(importer.GetErrorString());
    error = why.empty() ? "the file cannot be read" : why;
    return nullptr;
  }
  if ((scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || scene->mNumMeshes == 0) {
    error = "the file holds no meshes";
    return nullptr;
  }
  auto out = std::make_unique<WzrSceneC>();
  // The aiScene belongs to the importer, so the builder copies what it keeps into out, which
  // outlives both.
  BuilderC builder(*scene, *out, result, have_gltf ? &gltf : nullptr, stem, extension);
  if (!builder.build(options, error)) {
    error = one_line(error);
    return nullptr;
  }
  return out;
}
