/*
 * Expands every mesh vertex into the four corners of a quad and draws them as one array of GL
 * quads. evaluate brings the attribute fields up to date, build_array fixes the layout and size of
 * the array, and fill_array writes texture coordinates, optional colour, normal and position for
 * each corner. The array must exist before it can be filled, and the format chosen when building
 * decides what the filling writes.
 */
#include "wzr/scene/billboard_item.h"

#include <GL/gl.h>

#include <algorithm>

#include "wzr/scene/facing_quad.h"
#include "wzr/scene/mesh.h"

namespace {

constexpr std::uint32_t kPrimitiveQuads = GL_QUADS;
constexpr std::size_t kRoomPerCorner = 12;  // the largest format, T2F_C4F_N3F_V3F

}  // namespace

BillboardItemC::BillboardItemC() {
  morph_changed_ = true;
  attributes_.add_flag("color_on", &color_on_);
  attributes_.add_colour("color_", &color_);
  attributes_.add_float("size_x", &size_x_);
  attributes_.add_float("size_y", &size_y_);
  attributes_.add_float("angle", &angle_);
}

void BillboardItemC::bind_custom_attributes() { attributes_.bind(*this); }

void BillboardItemC::evaluate(std::int32_t scene_time, std::int32_t effect_time) {
  SceneItemC::evaluate(scene_time, effect_time);
  attributes_.evaluate(*this, effect_time);
}

void BillboardItemC::build_array(const ItemDrawArgsC&) {
  const MeshC* mesh = get_mesh();
  const std::size_t vertices = mesh != nullptr ? static_cast<std::size_t>(mesh->get_vertex_count()) : 0;
  array_format_ = mesh != nullptr && mesh->has_colours() ? ARRAY_T2F_C4F_N3F_V3F : ARRAY_T2F_N3F_V3F;
  // Sized for the larger layout even when the mesh has no colours and a corner takes only 8
  // floats, so either format fits: 10 vertices reserve 10 × 4 × 12 = 480 floats.
  array_.assign(vertices * 4 * kRoomPerCorner, 0.0f);
  primitive_ = kPrimitiveQuads;
  array_vertex_count_ = static_cast<std::uint32_t>(vertices * 4);
  array_built_ = true;
}

bool BillboardItemC::fill_array(const ItemDrawArgsC&) {
  const MeshC* mesh = get_mesh();
  // With no mesh nothing is written; the result then only tells whether an array, possibly an
  // empty one, was built.
  if (mesh == nullptr || !array_built_) {
    return array_built_;
  }
  // The offsets depend on the view, sizes and angle but not on the vertex, so one set serves the
  // whole mesh.
  const FacingQuadC quad = facing_quad_from_view(size_x_, size_y_, angle_);
  // The layout without colours carries none in the array, so the single colour has to be set as
  // GL's current colour.
  if (color_on_) {
    glColor4f(color_.r, color_.g, color_.b, color_.a);
  }
  const bool coloured = array_format_ == ARRAY_T2F_C4F_N3F_V3F;
  // The mesh may have changed since the array was built (a reload): only the vertices
  // both have are written.
  const std::int32_t vertices = std::min<std::int32_t>(mesh->get_vertex_count(),
                                                       static_cast<std::int32_t>(array_vertex_count_ / 4));
  const std::int32_t colours = mesh->get_colour_count();
  const ColorC white(1.0f, 1.0f, 1.0f, 1.0f);
  float* out = array_.data();
  for (std::int32_t v = 0; v < vertices; ++v) {
    const Vector3C centre = mesh->get_vertex(v);
    // A mesh with fewer colours than vertices gives the vertices past its colours white.
    const ColorC& colour = color_on_ ? color_ : (v < colours ? mesh->get_colour(v) : white);
    for (int k = 0; k < 4; ++k) {
      *out++ = FacingQuadC::kTexCoords[k][0];
      *out++ = FacingQuadC::kTexCoords[k][1];
      if (coloured) {
        *out++ = colour.r;
        *out++ = colour.g;
        *out++ = colour.b;
        *out++ = colour.a;
      }
      *out++ = 0.0f;
      *out++ = 0.0f;
      *out++ = 1.0f;
      // With an unrotated, unscaled view, sizes 2 and 1 and no roll, a vertex at (10, 0, 0) gives
      // (8, 1, 0), (12, 1, 0), (12, -1, 0) and (8, -1, 0).
      const Vector3C p = centre + quad.corner[k];
      *out++ = p.x;
      *out++ = p.y;
      *out++ = p.z;
    }
  }
  return true;
}

void BillboardItemC::draw(const ItemDrawArgsC& args) {
  refresh_array(args);
  draw_plain_array();
}
