// A triangle mesh of an imported scene: vertex positions, three vertex indices per
// face, optional texture coordinates and vertex colours with their own per-face
// indices, a smoothing-group mask per face, and the normals that finishing derives.
// Meshes live in the importer's mesh list; scene items name them by index.
#pragma once

#include <cstdint>
#include <vector>

#include "animation/chunk/chunk_loader.h"
#include "animation/chunk/chunk_saver.h"
#include "animation/math/color.h"
#include "animation/math/vector2.h"
#include "animation/math/vector3.h"

inline constexpr std::int32_t SCENE_TYPE_MESH = 0x6000;

class MeshC {
 public:
  MeshC() = default;
  MeshC(const MeshC&) = delete;
  MeshC& operator=(const MeshC&) = delete;
  virtual ~MeshC() = default;

  virtual std::int32_t get_type() const { return SCENE_TYPE_MESH; }

  void add_face_index(std::int32_t index) { face_indices_.push_back(index); }
  void add_vertex(const Vector3C& v) { vertices_.push_back(pack(v)); }
  void add_corner_normal(const Vector3C& n) { corner_normals_.push_back(pack(n)); }
  void add_face_normal(const Vector3C& n) { face_normals_.push_back(pack(n)); }
  void add_texture_face_index(std::int32_t index) { texture_face_indices_.push_back(index); }
  void add_texture_vertex(const Vector2C& uv) { texture_vertices_.push_back({uv.x, uv.y}); }
  void add_colour_face_index(std::int32_t index) { colour_face_indices_.push_back(index); }
  void add_colour(const ColorC& c) { colours_.push_back(c); }
  void add_smoothing_group(std::uint32_t mask) { smoothing_groups_.push_back(mask); }

  std::int32_t get_face_index_count() const { return count(face_indices_); }
  std::int32_t get_texture_face_index_count() const { return count(texture_face_indices_); }
  std::int32_t get_colour_face_index_count() const { return count(colour_face_indices_); }
  std::int32_t get_vertex_count() const { return count(vertices_); }
  std::int32_t get_corner_normal_count() const { return count(corner_normals_); }
  std::int32_t get_face_normal_count() const { return count(face_normals_); }
  std::int32_t get_texture_vertex_count() const { return count(texture_vertices_); }
  std::int32_t get_colour_count() const { return count(colours_); }
  std::int32_t get_smoothing_group_count() const { return count(smoothing_groups_); }

  // Getters by index give 0 (or a zero vector) out of range; a mesh without smoothing
  // groups puts every face in all groups.
  std::int32_t get_face_index(std::int32_t i) const { return at(face_indices_, i); }
  std::int32_t get_texture_face_index(std::int32_t i) const { return at(texture_face_indices_, i); }
  std::int32_t get_colour_face_index(std::int32_t i) const { return at(colour_face_indices_, i); }
  std::uint32_t get_smoothing_group(std::int32_t face) const;
  Vector3C get_vertex(std::int32_t i) const { return unpack(at(vertices_, i)); }
  Vector3C get_corner_normal(std::int32_t i) const { return unpack(at(corner_normals_, i)); }
  Vector3C get_face_normal(std::int32_t i) const { return unpack(at(face_normals_, i)); }
  Vector2C get_texture_vertex(std::int32_t i) const {
    const Packed2 uv = at(texture_vertices_, i);
    return {uv.x, uv.y};
  }
  ColorC get_colour(std::int32_t i) const { return at(colours_, i); }
  // The same as plain floats, for drawing loops that touch every corner each frame.
  void get_vertex(std::int32_t i, float out[3]) const { copy3(vertices_, i, out); }
  void get_corner_normal(std::int32_t i, float out[3]) const { copy3(corner_normals_, i, out); }
  void get_face_normal(std::int32_t i, float out[3]) const { copy3(face_normals_, i, out); }

  u32 save(ChunkSaverC* saver) const;
  u32 load(ChunkLoaderC* loader);

  bool has_texture_vertices() const { return !texture_vertices_.empty(); }
  bool has_colours() const { return !colours_.empty(); }
  std::int32_t get_face_count() const { return count(face_indices_) / 3; }

  // Derives the face normals and the corner normals (the smoothed normal of every
  // face corner), replacing earlier ones.
  void finish();
  // Morphing rewrites the positions in place; out of range does nothing.
  void set_vertex(std::int32_t i, const Vector3C& v) {
    if (i >= 0 && static_cast<std::size_t>(i) < vertices_.size()) {
      vertices_[static_cast<std::size_t>(i)] = pack(v);
    }
  }
  // Reserves room for lists whose length a file announces (a hint only).
  void reserve_vertices(std::size_t n) { vertices_.reserve(n); }
  void reserve_faces(std::size_t n) {
    face_indices_.reserve(3 * n);
    smoothing_groups_.reserve(n);
  }
  void reserve_texture_vertices(std::size_t n) { texture_vertices_.reserve(n); }
  void reserve_colours(std::size_t n) { colours_.reserve(n); }
  void reserve_texture_faces(std::size_t n) { texture_face_indices_.reserve(3 * n); }
  void reserve_colour_faces(std::size_t n) { colour_face_indices_.reserve(3 * n); }

 private:
  // The math types carry a virtual destructor, which would double the memory (and the
  // time to fill it) of large meshes; the lists keep bare floats.
  struct Packed3 {
    float x, y, z;
  };
  struct Packed2 {
    float x, y;
  };
  // The corner normals of one vertex at a time (finish).
  class CornerSmootherC;

  static Packed3 pack(const Vector3C& v) { return {v.x, v.y, v.z}; }
  static Vector3C unpack(const Packed3& p) { return {p.x, p.y, p.z}; }
  static void copy3(const std::vector<Packed3>& list, std::int32_t i, float out[3]) {
    const Packed3 p = at(list, i);
    out[0] = p.x;
    out[1] = p.y;
    out[2] = p.z;
  }

  // The first step of finish: the unit normal of every face (zero for a face naming a
  // vertex that does not exist).
  void find_face_normals(std::size_t face_count);

  template <typename T>
  static std::int32_t count(const std::vector<T>& list) {
    return static_cast<std::int32_t>(list.size());
  }
  template <typename T>
  static T at(const std::vector<T>& list, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)]
                                                               : T{};
  }

  std::vector<std::int32_t> face_indices_;
  std::vector<std::int32_t> texture_face_indices_;
  std::vector<std::int32_t> colour_face_indices_;
  std::vector<std::uint32_t> smoothing_groups_;
  std::vector<Packed3> vertices_;
  std::vector<Packed3> corner_normals_;
  std::vector<Packed3> face_normals_;
  std::vector<Packed2> texture_vertices_;
  std::vector<ColorC> colours_;
};

// The corner normals exactly as defined: for each corner, its face normal plus the
// face normal of every corner on the same vertex whose smoothing group shares a bit,
// normalised. Quadratic in the number of faces; MeshC::finish gives the same result
// in linear time. Kept for tests and measurements.
std::vector<Vector3C> corner_normals_by_definition(const std::vector<std::int32_t>& face_indices,
                                                   const std::vector<Vector3C>& face_normals,
                                                   const MeshC& mesh);
