/*
 * Animates a scene item, turns its mesh into an interleaved vertex array for OpenGL, and reads and
 * writes the item as chunks. The mesh belongs to the owner and is reached by index, so evaluate
 * writes morphed positions into the mesh itself and refresh_array later copies them into the
 * array. The array has two stages: build_array fixes format and size, fill_array writes the
 * values, and free_array makes both due again. Loading ends by binding custom attributes, and
 * create_scene_item picks the class for a kind.
 */
#include "wzr/scene/scene_item.h"

#include <GL/gl.h>

#include <algorithm>

#include "wzr/scene_records.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/billboard_item.h"
#include "wzr/scene/cross_array_item.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/point_noise_item.h"
#include "wzr/scene/stream_item.h"
#include "wzr/scene/texture_item.h"
#include "wzr/scene/warp_item.h"

using namespace wzr;

// The pointer refers into morph_targets_, so it must not be kept across a load that replaces the
// targets.
const std::vector<Vector3C>* SceneItemC::get_morph_target(std::int32_t index) const {
  return index >= 0 && static_cast<std::size_t>(index) < morph_targets_.size()
             ? &morph_targets_[static_cast<std::size_t>(index)]
             : nullptr;
}

MeshC* SceneItemC::get_mesh() const {
  return get_owner() != nullptr ? get_owner()->get_geometry(mesh_index_) : nullptr;
}

// Evaluates the track without storing the result, so a position at another time can be asked for
// without disturbing position_.
Vector3C SceneItemC::get_own_position(std::int32_t time) const {
  return position_track_ != nullptr ? position_track_->evaluate(time) : position_;
}

// A value without a track keeps what loading or an earlier call gave it; a track overwrites it on
// each call.
void SceneItemC::evaluate(std::int32_t scene_time, std::int32_t) {
  if (position_track_ != nullptr) {
    position_ = position_track_->evaluate(scene_time);
  }
  if (scale_track_ != nullptr) {
    scale_ = scale_track_->evaluate(scene_time);
  }
  if (scale_axis_track_ != nullptr) {
    scale_axis_ = scale_axis_track_->evaluate(scene_time);
  }
  if (rotation_track_ != nullptr) {
    rotation_ = rotation_track_->evaluate(scene_time);
  }
  if (morph_track_ != nullptr) {
    if (MeshC* mesh = get_mesh()) {
      // The blend buffer takes the mesh's vertex count, not the targets' length, so each blended
      // entry has a vertex to go to.
      morph_blend_.resize(static_cast<std::size_t>(mesh->get_vertex_count()));
      morph_track_->evaluate(scene_time, morph_targets_, morph_blend_.data(), morph_blend_.size());
      for (std::size_t v = 0; v < morph_blend_.size(); ++v) {
        // This changes the mesh in place, so other items naming the same mesh index see the
        // morphed positions too. Only positions change; the normals stay as the mesh's last finish
        // left them.
        mesh->set_vertex(static_cast<std::int32_t>(v), morph_blend_[v]);
      }
    }
    morph_changed_ = true;
  }
}

// Returns false when nothing was due, otherwise the result of fill_array. A morph needs only a
// refill, since moving vertices leaves the format and corner count alone, so build_array is
// skipped while the array exists. Only needs_build_ is cleared here; morph_changed_ stays set.
bool SceneItemC::refresh_array(const ItemDrawArgsC& args) {
  if (!needs_build_ && !morph_changed_) {
    return false;
  }
  if (!array_built_) {
    build_array(args);
  }
  const bool filled = fill_array(args);
  needs_build_ = false;
  return filled;
}

void SceneItemC::draw(const ItemDrawArgsC&) { draw_plain_array(); }

void SceneItemC::draw_plain_array() const {
  if (!array_built_ || array_vertex_count_ == 0) {
    return;
  }
  // OpenGL keeps only the pointer and reads array_ during glDrawArrays, so the vector must not be
  // resized between the two calls. Stride 0 means tightly packed vertices, which is how fill_array
  // lays them out.
  glInterleavedArrays(array_format_, 0, array_.data());
  glDrawArrays(primitive_, 0, static_cast<GLsizei>(array_vertex_count_));
}

void SceneItemC::build_array(const ItemDrawArgsC&) {
  const MeshC* mesh = get_mesh();
  const bool textured = mesh != nullptr && mesh->has_texture_vertices();
  const bool coloured = mesh != nullptr && mesh->has_colours();
  const std::size_t corners = mesh != nullptr ? static_cast<std::size_t>(mesh->get_face_count()) * 3 : 0;
  // The stride counts floats, not bytes: 3 for the normal and 3 for the position, plus 2 for a
  // texture coordinate and 4 for a colour, up to 12.
  std::size_t stride = 6;
  if (textured && coloured) {
    array_format_ = ARRAY_T2F_C4F_N3F_V3F;
    stride = 12;
  } else if (textured) {
    array_format_ = ARRAY_T2F_N3F_V3F;
    stride = 8;
  } else if (coloured) {
    array_format_ = ARRAY_C4F_N3F_V3F;
    stride = 10;
  } else {
    array_format_ = ARRAY_N3F_V3F;
  }
  // Zeroing matters for corners that fill_array does not reach: they collapse to the origin. Ten
  // textured faces give 30 corners of 8 floats, 240 in all.
  array_.assign(corners * stride, 0.0f);
  primitive_ = PRIMITIVE_TRIANGLES;
  array_vertex_count_ = static_cast<std::uint32_t>(corners);
  array_built_ = true;
}

void SceneItemC::free_array() {
  array_.clear();
  array_.shrink_to_fit();
  array_vertex_count_ = 0;
  array_built_ = false;
  // Without this, refresh_array would return early for an item that does not morph and the array
  // would not come back.
  needs_build_ = true;
}

bool SceneItemC::fill_array(const ItemDrawArgsC&) {
  const MeshC* mesh = get_mesh();
  // The zero count must be caught here because the stride below divides by it. An array that was
  // built but has no corners still counts as filled.
  if (mesh == nullptr || array_vertex_count_ == 0) {
    return array_built_;
  }
  const bool textured = array_format_ == ARRAY_T2F_N3F_V3F || array_format_ == ARRAY_T2F_C4F_N3F_V3F;
  const bool coloured = array_format_ == ARRAY_C4F_N3F_V3F || array_format_ == ARRAY_T2F_C4F_N3F_V3F;
  // Recovers the stride chosen by build_array from the sizes: 240 floats over 30 corners give 8.
  const std::size_t stride = array_.size() / array_vertex_count_;
  const std::int32_t texture_vertices = mesh->get_texture_vertex_count();
  const std::int32_t colours = mesh->get_colour_count();
  const std::int32_t vertices = mesh->get_vertex_count();
  // The mesh may have gained or lost faces since the array was built; the smaller count keeps both
  // the writes inside array_ and the reads inside the mesh's faces.
  const std::int32_t corners =
      std::min<std::int32_t>(static_cast<std::int32_t>(array_vertex_count_), mesh->get_face_count() * 3);
  float* out = array_.data();
  // Every index comes from the file: one that names nothing gives a zero texture
  // coordinate, white, or the origin instead.
  for (std::int32_t i = 0; i < corners; ++i, out += stride) {
    float* p = out;
    // The order of writing, texture coordinate, colour, normal, position, is the layout the
    // interleaved formats prescribe and must match array_format_.
    if (textured) {
      const std::int32_t t = mesh->get_texture_face_index(i);
      const Vector2C uv = t >= 0 && t < texture_vertices ? mesh->get_texture_vertex(t) : Vector2C();
      *p++ = uv.x;
      *p++ = uv.y;
    }
    if (coloured) {
      const std::int32_t c = mesh->get_colour_face_index(i);
      const ColorC colour =
          c >= 0 && c < colours ? mesh->get_colour(c) : ColorC(1.0f, 1.0f, 1.0f, 1.0f);
      *p++ = colour.r;
      *p++ = colour.g;
      *p++ = colour.b;
      *p++ = colour.a;
    }
    const Vector3C normal = mesh->get_corner_normal(i);
    *p++ = normal.x;
    *p++ = normal.y;
    *p++ = normal.z;
    const std::int32_t v = mesh->get_face_index(i);
    const Vector3C position = v >= 0 && v < vertices ? mesh->get_vertex(v) : Vector3C();
    *p++ = position.x;
    *p++ = position.y;
    *p = position.z;
  }
  return true;
}

u32 SceneItemC::save(ChunkSaverC* saver) {
  // The stored transform is the one at time 0. This alters the item, and for a morphing item its
  // mesh as well, so a caller must evaluate again to return to another time.
  evaluate(0, 0);
  saver->begin_chunk(0x1000, 1);
  save_base_record(saver);
  saver->end_chunk();
  saver->begin_chunk(0x1001, 1);
  write_vec3(saver, position_);
  write_quat(saver, rotation_);
  write_vec3(saver, scale_);
  write_quat(saver, scale_axis_);
  write_vec3(saver, Vector3C(wire_color_.r, wire_color_.g, wire_color_.b));
  saver->end_chunk();
  saver->begin_chunk(0x1003, 1);
  write_i32(saver, material_index_);
  saver->end_chunk();
  saver->begin_chunk(0x1006, 1);
  // Only the index is written here, not the mesh, so it is meaningful only with the same mesh list
  // in the same order.
  write_i32(saver, mesh_index_);
  saver->end_chunk();
  save_track_chunk(saver, 0x2000, 1, position_track_);
  save_track_chunk(saver, 0x2001, 1, rotation_track_);
  save_track_chunk(saver, 0x2002, 1, scale_track_);
  save_track_chunk(saver, 0x2003, 1, scale_axis_track_);
  if (morph_track_ != nullptr) {
    save_track_chunk(saver, 0x2004, 1, morph_track_);
    // Every target is stored with the length of the first.
    const std::size_t length = morph_targets_.empty() ? 0 : morph_targets_.front().size();
    saver->begin_chunk(0x1005, 1);
    write_i32(saver, static_cast<std::int32_t>(morph_targets_.size()));
    write_i32(saver, static_cast<std::int32_t>(length));
    for (const std::vector<Vector3C>& target : morph_targets_) {
      // Targets of 4 and 6 vectors are both written with 4; a shorter one is padded with zero
      // vectors. The loader depends on this single length for all targets.
      for (std::size_t v = 0; v < length; ++v) {
        write_vec3(saver, v < target.size() ? target[v] : Vector3C());
      }
    }
    saver->end_chunk();
  }
  return saver->get_status();
}

u32 SceneItemC::load_morph_targets(ChunkLoaderC* loader) {
  std::int32_t target_count = 0;
  std::int32_t length = 0;
  read_i32(loader, target_count);
  u32 status = read_i32(loader, length);
  if (status != CHUNK_OK) {
    return status;
  }
  // Every target counts at least one byte, so that a count of empty targets cannot ask
  // for more memory than the chunk could describe.
  if (length < 0 ||
      !count_fits_chunk(loader, target_count,
                        std::max<std::uint64_t>(static_cast<std::uint64_t>(length) * 12, 1))) {
    return CHUNK_READ_ERROR;
  }
  if (target_count == 0) {
    // The length of no targets bounds nothing: it is not trusted for an allocation.
    morph_targets_.clear();
    return status;
  }
  // Targets are gathered in a local list and moved over at the end, so a failed read leaves the
  // earlier targets untouched.
  MorphTargetList targets(static_cast<std::size_t>(target_count));
  std::vector<float> floats(static_cast<std::size_t>(length) * 3);
  for (std::vector<Vector3C>& target : targets) {
    if (!floats.empty()) {
      status = loader->read(floats.data(), static_cast<u32>(floats.size() * 4));
      if (status != CHUNK_OK) {
        return status;
      }
    }
    target.reserve(static_cast<std::size_t>(length));
    for (std::size_t i = 0; i + 2 < floats.size(); i += 3) {
      target.emplace_back(floats[i], floats[i + 1], floats[i + 2]);
    }
  }
  morph_targets_ = std::move(targets);
  return status;
}

u32 SceneItemC::load_embedded_mesh(ChunkLoaderC* loader, u32 version) {
  auto mesh = std::make_unique<MeshC>();
  std::vector<std::int32_t> faces;
  std::vector<std::int32_t> texture_faces;
  std::vector<std::uint32_t> groups;
  std::vector<float> vertices;
  std::vector<float> normals;
  std::vector<float> texture_vertices;
  u32 status = read_int_list(loader, faces);
  if (status == CHUNK_OK) status = read_int_list(loader, texture_faces);
  if (status == CHUNK_OK) status = read_float_list(loader, 3, vertices);
  // Version 1 stores normals between the vertices and the texture coordinates. They are read only
  // to get past them, since finish derives its own; version 3 adds smoothing groups at the end,
  // and without groups all faces are smoothed together.
  if (status == CHUNK_OK && version == 1) status = read_float_list(loader, 3, normals);
  if (status == CHUNK_OK) status = read_float_list(loader, 2, texture_vertices);
  if (status == CHUNK_OK && version == 3) status = read_int_list(loader, groups);
  if (status != CHUNK_OK) {
    return status;
  }
  for (std::int32_t f : faces) mesh->add_face_index(f);
  for (std::int32_t f : texture_faces) mesh->add_texture_face_index(f);
  for (std::size_t i = 0; i + 2 < vertices.size(); i += 3) {
    mesh->add_vertex(Vector3C(vertices[i], vertices[i + 1], vertices[i + 2]));
  }
  for (std::size_t i = 0; i + 1 < texture_vertices.size(); i += 2) {
    mesh->add_texture_vertex(Vector2C(texture_vertices[i], texture_vertices[i + 1]));
  }
  for (std::uint32_t g : groups) mesh->add_smoothing_group(g);
  // Must follow the last added vertex, face and group, because the normals are computed from those
  // lists.
  mesh->finish();
  // The owner takes the mesh and its index replaces mesh_index_. Without an owner the mesh is
  // discarded on return.
  if (get_owner() != nullptr) {
    mesh_index_ = get_owner()->add_geometry(std::move(mesh));
  }
  return status;
}

u32 SceneItemC::load_embedded_colours(ChunkLoaderC* loader) {
  std::vector<std::int32_t> faces;
  std::vector<float> colours;
  u32 status = read_int_list(loader, faces);
  if (status == CHUNK_OK) status = read_float_list(loader, 3, colours);
  // Colours go to the mesh that mesh_index_ names at this moment, so the chunk giving the mesh or
  // its index has to come first. Index 0 and below are refused, and the colours are then dropped
  // without an error.
  if (status != CHUNK_OK || get_owner() == nullptr || mesh_index_ <= 0 ||
      mesh_index_ >= get_owner()->get_geometry_count()) {
    return status;
  }
  MeshC* mesh = get_owner()->get_geometry(mesh_index_);
  for (std::int32_t f : faces) mesh->add_colour_face_index(f);
  for (std::size_t i = 0; i + 2 < colours.size(); i += 3) {
    mesh->add_colour(ColorC(colours[i], colours[i + 1], colours[i + 2], 1.0f));
  }
  return status;
}

u32 SceneItemC::load(ChunkLoaderC* loader) {
  const u32 status = load_chunks(loader, [&](u32 id, u32 version) -> u32 {
    // Tested before the general version check, which would otherwise skip versions 2 and 3 of this
    // chunk.
    if (id == 0x1002 && version >= 1 && version <= 3) {
      return load_embedded_mesh(loader, version);
    }
    if (version != 1) {
      return CHUNK_OK;
    }
    switch (id) {
      case 0x1000:
        return load_base_record(loader);
      case 0x1001: {
        // Records of 56 bytes end after the scale axis.
        const bool has_wire_colour = loader->get_chunk_size() >= 17 * 4;
        read_vec3(loader, position_);
        read_quat(loader, rotation_);
        read_vec3(loader, scale_);
        u32 result = read_quat(loader, scale_axis_);
        if (has_wire_colour) {
          Vector3C wire;
          result = read_vec3(loader, wire);
          if (result == CHUNK_OK) {
            wire_color_ = ColorC(wire.x, wire.y, wire.z, 1.0f);
          }
        }
        return result;
      }
      case 0x1003:
        return read_i32(loader, material_index_);
      case 0x1004:
        return load_embedded_colours(loader);
      case 0x1005:
        return load_morph_targets(loader);
      case 0x1006:
        return read_i32(loader, mesh_index_);
      case 0x2000:
        return load_track_chunk(loader, position_track_);
      case 0x2001:
        return load_track_chunk(loader, rotation_track_);
      case 0x2002:
        return load_track_chunk(loader, scale_track_);
      case 0x2003:
        return load_track_chunk(loader, scale_axis_track_);
      case 0x2004:
        return load_track_chunk(loader, morph_track_);
      default:
        return CHUNK_OK;
    }
  });
  // Comes after all chunks, and also after a failed load, so subclasses bind against whatever has
  // been read.
  bind_custom_attributes();
  return status;
}

std::unique_ptr<SceneItemC> create_scene_item(std::uint8_t kind, const std::shared_ptr<ItemRandomC>& random) {
  std::unique_ptr<SceneItemC> item;
  switch (kind) {
    case ITEM_KIND_BILLBOARD:
      item = std::make_unique<BillboardItemC>();
      break;
    case ITEM_KIND_STREAM:
      item = std::make_unique<StreamItemC>(random);
      break;
    case ITEM_KIND_WARP:
      item = std::make_unique<WarpItemC>();
      break;
    case ITEM_KIND_PNOISE:
      item = std::make_unique<PointNoiseItemC>(random);
      break;
    case ITEM_KIND_CROSSARRAY:
      item = std::make_unique<CrossArrayItemC>();
      break;
    case ITEM_KIND_TEXTURE:
      item = std::make_unique<TextureItemC>();
      break;
    default:
      item = std::make_unique<SceneItemC>();
      // An unknown kind is recorded as plain, so the stored kind agrees with the class created.
      kind = ITEM_KIND_PLAIN;
      break;
  }
  item->set_item_kind(kind);
  return item;
}
