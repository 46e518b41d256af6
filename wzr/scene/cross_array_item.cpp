/*
 * Draws a small marker at each face corner of the mesh in immediate mode, with no vertex array
 * kept between draws. A table holds the marker shapes at unit size; marker checks the type and
 * scales the shape, and draw repeats it at every corner using the fields that evaluate last
 * updated.
 */
#include "wzr/scene/cross_array_item.h"

#include <GL/gl.h>

#include "wzr/scene/mesh.h"

namespace {

// The markers at size 1, scaled by the size when drawn.
struct UnitMarker {
  std::uint32_t primitive;
  std::vector<Vector3C> offsets;
};

// The table is built on the first call and indexed by type, so its order defines the type numbers.
// The type is not checked here: callers must pass 0 to kTypeCount - 1, as marker does.
const UnitMarker& unit_marker(std::int32_t type) {
  static const UnitMarker kMarkers[CrossArrayItemC::kTypeCount] = {
      {GL_POINTS, {{0, 0, 0}}},
      {GL_LINES, {{1, 0, 0}, {-1, 0, 0}}},
      {GL_LINES, {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}}},
      {GL_LINES,
       {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0}, {1, 1, 0}, {1, -1, 0}, {-1, 1, 0}, {-1, -1, 0}}},
      {GL_LINES,
       {// the four edges along x and y at z = 1, then at z = -1, then the four along z
        {1, 1, 1},   {-1, 1, 1},   {1, -1, 1},   {-1, -1, 1},   {1, 1, 1},   {1, -1, 1},
        {-1, 1, 1},  {-1, -1, 1},  {1, 1, -1},   {-1, 1, -1},   {1, -1, -1}, {-1, -1, -1},
        {1, 1, -1},  {1, -1, -1},  {-1, 1, -1},  {-1, -1, -1},  {1, 1, 1},   {1, 1, -1},
        {-1, -1, 1}, {-1, -1, -1}, {1, -1, 1},   {1, -1, -1},   {-1, 1, 1},  {-1, 1, -1}}},
      {GL_LINES, {{1, 0, 0}, {-1, 0, 0}, {1, 0, 0}, {0.5f, 0.5f, 0}, {1, 0, 0}, {0.5f, -0.5f, 0}}},
      {GL_LINES, {{1, 1, 0}, {-1, -1, 0}, {-1, 1, 0}, {1, -1, 0}}},
      {GL_LINES, {{1, 1, 0}, {0, 0, 0}, {-1, 1, 0}, {0, 0, 0}}},
  };
  return kMarkers[type];
}

}  // namespace

CrossArrayItemC::CrossArrayItemC() {
  attributes_.add_colour("color_", &color_);
  attributes_.add_float("size_", &size_);
  attributes_.add_int("type_", &type_);
}

void CrossArrayItemC::bind_custom_attributes() { attributes_.bind(*this); }

void CrossArrayItemC::evaluate(std::int32_t scene_time, std::int32_t effect_time) {
  SceneItemC::evaluate(scene_time, effect_time);
  attributes_.evaluate(*this, effect_time);
}

CrossArrayItemC::MarkerC CrossArrayItemC::marker(std::int32_t type, float size) {
  MarkerC result;
  if (type < 0 || type >= kTypeCount) {
    return result;
  }
  // Type 1 at size 3 gives the two line ends (3, 0, 0) and (-3, 0, 0).
  const UnitMarker& unit = unit_marker(type);
  result.primitive = unit.primitive;
  for (const Vector3C& offset : unit.offsets) {
    result.offsets.push_back(offset * size);
  }
  return result;
}

void CrossArrayItemC::draw(const ItemDrawArgsC&) {
  // Saves the GL state so that the texture switch and colours set below do not reach later
  // drawing; the pop at the end must be reached on every path.
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_TEXTURE_2D);
  glColor4f(color_.r, color_.g, color_.b, color_.a);
  const MeshC* mesh = get_mesh();
  const MarkerC shape = marker(type_, size_);
  if (mesh != nullptr && !shape.offsets.empty()) {
    const bool coloured = mesh->has_colours();
    const std::int32_t colours = mesh->get_colour_count();
    // Counts face corners, not vertices, so a vertex shared by faces is drawn once per use: two
    // triangles with a common edge give 6 markers on 4 points.
    const std::int32_t corners = mesh->get_face_index_count();
    glBegin(shape.primitive);
    for (std::int32_t i = 0; i < corners; ++i) {
      if (coloured) {
        // A colour face index that names no colour gives white.
        const std::int32_t c = mesh->get_colour_face_index(i);
        const ColorC colour = c >= 0 && c < colours ? mesh->get_colour(c) : ColorC(1, 1, 1, 1);
        // Replaces the item's single colour, set above, for this marker.
        glColor4f(colour.r, colour.g, colour.b, colour.a);
      }
      const Vector3C p = mesh->get_vertex(mesh->get_face_index(i));
      // Offsets are added in the node's own axes, so markers turn and scale with the node instead
      // of facing the camera.
      for (const Vector3C& offset : shape.offsets) {
        glVertex3f(p.x + offset.x, p.y + offset.y, p.z + offset.z);
      }
    }
    glEnd();
  }
  glPopAttrib();
}
