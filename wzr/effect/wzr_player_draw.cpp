// WzrPlayerEffectC, second part: drawing the node tree in the drawing modes.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "animation/device/device_object.h"
#include "animation/files/file_handle.h"
#include "animation/files/image_importable.h"
#include "animation/math/math_constants.h"
#include "wzr/effect/draw_mode.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/gizmos/render_gizmo.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/material.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/item_texture.h"
#include "wzr/scene/scene_item.h"

namespace {

// Scene files give rotations the way the modelling program's row-vector matrices turn
// them (the node matrix of a rotation of angle a about an axis turns by -a in the
// right-handed sense that glRotatef uses), so they are issued with the angle negated.
void rotate(const QuatC& rotation, float sense) {
  // A sense of 1 gives the negated turn and -1 its inverse: a quarter turn is issued as -90
  // degrees, then as 90 to undo it.
  Vector3C axis;
  float angle = 0.0f;
  rotation.to_axis_angle(axis, angle);
  glRotatef(-sense * angle * kRadiansToDegreesInFloat, axis.x, axis.y, axis.z);
}

// OpenGL applies the last call to a vertex first. A vertex is turned into the scale axes, scaled
// there, turned back, then rotated and moved, so the order of these calls cannot change. The
// closing turn with sense -1 keeps the scale axis from adding a rotation of its own.
void node_transform(const SceneItemC& item) {
  const Vector3C& p = item.get_position();
  glTranslatef(p.x, p.y, p.z);
  rotate(item.get_rotation(), 1.0f);
  rotate(item.get_scale_axis(), 1.0f);
  const Vector3C& s = item.get_scale();
  glScalef(s.x, s.y, s.z);
  rotate(item.get_scale_axis(), -1.0f);
}

}  // namespace

// Draws a node and then, recursively, its children inside the node's matrix, so that transforms
// add up down the tree. A node that is not an item adds no transform, but its children are still
// visited. The modelview matrix must be the current one, because the push, the pop and the load
// act on whichever matrix is current.
void WzrPlayerEffectC::render_item(SceneObjectC* node, DrawPassC& pass) {
  if (pass.importer == nullptr || node == nullptr) {
    return;
  }
  node->evaluate(pass.item_args.scene_time, pass.item_args.effect_time);
  // Scene trees may nest deeper than OpenGL's matrix stack: past it, the matrix is kept
  // here instead.
  const bool on_stack = pass.matrix_depth + 1 < pass.matrix_stack_room;
  GLfloat saved[16];
  // With room for 32 matrices, depths 0 to 30 push and depth 31 onwards saves a copy. The choice
  // is made once, before the depth changes, so that leaving the node undoes exactly what entering
  // it did.
  if (on_stack) {
    glPushMatrix();
  } else {
    glGetFloatv(GL_MODELVIEW_MATRIX, saved);
  }
  ++pass.matrix_depth;
  if (node->get_type() == SCENE_TYPE_ITEM) {
    auto* item = static_cast<SceneItemC*>(node);
    node_transform(*item);
    item->refresh_array(pass.item_args);
    // An animated mode outside the list skips only the drawing; the transform above still applies
    // to the children.
    if (is_wzr_draw_mode(frame_.mode)) {
      draw_node(item, pass);
    }
  }
  for (const auto& child : node->get_children()) {
    render_item(child.get(), pass);
  }
  --pass.matrix_depth;
  if (on_stack) {
    glPopMatrix();
  } else {
    glLoadMatrixf(saved);
  }
}

// On false no OpenGL state has been touched, so the callers switch texturing off themselves.
bool WzrPlayerEffectC::bind_texture(MaterialC* material, DrawPassC& pass) {
  ImageImportableC* image = image_of(material->get_texture());
  if (image == nullptr) {
    return false;
  }
  bind_item_texture(image, pass.item_args.device);
  return true;
}

// Issues the lit material and reports through textured whether texture coordinates may be used.
// Null means the item has no material: nothing was issued, and draw_lit then skips the node.
MaterialC* WzrPlayerEffectC::set_material(SceneItemC* item, const MeshC& mesh, DrawPassC& pass,
                                          bool& textured) {
  MaterialC* material = evaluate_material(item, pass);
  textured = false;
  if (material == nullptr) {
    return nullptr;
  }
  const float alpha = frame_.wire_color.a;
  const GLfloat ambient[4] = {material->ambient.r, material->ambient.g,
                              material->ambient.b * 0.25f, 1.0f};
  // Under lighting OpenGL takes a vertex's alpha from the diffuse material, so the opacity belongs
  // here: opacity 0.5 with a wire alpha of 0.5 gives 0.25.
  const GLfloat diffuse[4] = {material->diffuse.r, material->diffuse.g, material->diffuse.b,
                              material->opacity * alpha};
  const GLfloat specular[4] = {material->specular.r, material->specular.g, material->specular.b,
                               1.0f};
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, ambient);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, diffuse);
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, specular);
  // 2 - trunc(shine * -126), kept to the exponents OpenGL takes (0 to 128).
  const float shininess = 2.0f - std::trunc(material->get_shine() * -126.0f);
  // A shine of 0.5 gives 65 and 1 gives 128. A shine of -0.5 gives -61, which is issued as 0
  // because OpenGL rejects negative exponents.
  glMateriali(GL_FRONT_AND_BACK, GL_SHININESS,
              shininess >= 0.0f ? static_cast<GLint>(std::min(shininess, 128.0f)) : 0);
  // The mesh is asked first, so a mesh without texture vertices binds nothing and draw_flat never
  // looks up coordinates for it.
  textured = mesh.has_texture_vertices() && bind_texture(material, pass);
  if (!textured) {
    glDisable(GL_TEXTURE_2D);
  }
  return material;
}

// Sends the node to the drawing method of the frame's mode. An item without a mesh draws nothing,
// while render_item still goes on to its children.
void WzrPlayerEffectC::draw_node(SceneItemC* item, DrawPassC& pass) {
  const MeshC* mesh = pass.importer->get_geometry(item->get_mesh_index());
  if (mesh == nullptr) {
    return;
  }
  switch (frame_.mode) {
    case WZR_MODE_WIRE_OWN_COLOUR:
    case WZR_MODE_WIRE:
    case WZR_MODE_WIRE_HIDDEN_REMOVED:
      draw_wire(item, pass);
      return;
    case WZR_MODE_MATERIAL:
    case WZR_MODE_CARTOON:
    case WZR_MODE_FLAT:
    case WZR_MODE_MATERIAL_VERTEX_COLOUR:
      draw_lit(item, *mesh, pass);
      return;
    case WZR_MODE_VERTEX_COLOUR:
      draw_coloured(item, *mesh, pass);
      return;
    case WZR_MODE_DIFFUSE_OPACITY:
      draw_textured(item, pass);
      return;
    default:
      return;
  }
}

// Brings the material to the frame's scene time before its colours and opacity are read. The
// drawing methods get their material through here, so they must handle null.
MaterialC* WzrPlayerEffectC::evaluate_material(SceneItemC* item, DrawPassC& pass) {
  MaterialC* material = pass.importer->get_material(item->get_material_index());
  if (material != nullptr) {
    material->evaluate(pass.item_args.scene_time);
  }
  return material;
}

// The edges take their opacity from the material, so a node without one shows no wire. The surface
// pass is left out when depth testing is off, since OpenGL then stores no depth either.
void WzrPlayerEffectC::draw_wire(SceneItemC* item, DrawPassC& pass) {
  const MaterialC* material = evaluate_material(item, pass);
  if (material == nullptr) {
    return;
  }
  const float opacity = material->opacity * frame_.wire_color.a;
  // The hidden-removed wire hides the lines behind the surfaces: the surfaces first, into depth alone.
  if (frame_.mode == WZR_MODE_WIRE_HIDDEN_REMOVED && render_->get_cache().depth_test != 0) {
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glColor4f(1.0f, 1.0f, 1.0f, opacity);
    item->draw(pass.item_args);
    // Colour writes must be back on before the edges are drawn, or they would not show.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  const ColorC& wire = frame_.mode == WZR_MODE_WIRE_OWN_COLOUR ? item->get_wire_color() : frame_.wire_color;
  // Only red, green and blue come from the chosen wire colour; the alpha is the material's opacity
  // times the frame's wire alpha in both cases.
  glColor4f(wire.r, wire.g, wire.b, opacity);
  item->draw(pass.item_args);
  // Filling is restored because draw_textured and the vertex colour case of draw_lit set no
  // polygon mode themselves.
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void WzrPlayerEffectC::draw_lit(SceneItemC* item, const MeshC& mesh, DrawPassC& pass) {
  bool textured = false;
  const MaterialC* material = set_material(item, mesh, pass, textured);
  if (material == nullptr) {
    return;
  }
  const float opacity = material->opacity * frame_.wire_color.a;
  switch (frame_.mode) {
    case WZR_MODE_MATERIAL:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      // The values from set_material count only under lighting; with lighting off, OpenGL shows
      // this colour instead.
      glColor4f(material->diffuse.r, material->diffuse.g, material->diffuse.b, opacity);
      item->draw(pass.item_args);
      break;
    case WZR_MODE_CARTOON: {
      // The node's wire, then its surfaces pushed back by the Render gizmo's offset.
      glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
      const ColorC& wire = item->get_wire_color();
      glColor4f(wire.r, wire.g, wire.b, opacity);
      item->draw(pass.item_args);
      const RenderGizmoC::CacheC& cache = render_->get_cache();
      glPolygonOffset(cache.polygon_offset_factor, cache.polygon_offset_units);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      glColor4f(material->diffuse.r, material->diffuse.g, material->diffuse.b, opacity);
      item->draw(pass.item_args);
      break;
    }
    case WZR_MODE_FLAT:
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      draw_flat(mesh, *material, textured);
      break;
    default:  // WZR_MODE_MATERIAL_VERTEX_COLOUR: the colours come from the material through GL_COLOR_MATERIAL
      item->draw(pass.item_args);
      break;
  }
  // Texturing is left off so that it does not carry over into whatever is drawn next.
  glDisable(GL_TEXTURE_2D);
}

// Sends the triangles corner by corner through draw_vertex_colours instead of the item's array,
// and issues no lit material values.
void WzrPlayerEffectC::draw_coloured(SceneItemC* item, const MeshC& mesh, DrawPassC& pass) {
  MaterialC* material = evaluate_material(item, pass);
  if (material == nullptr) {
    return;
  }
  const bool textured = mesh.has_texture_vertices() && bind_texture(material, pass);
  if (!textured) {
    glDisable(GL_TEXTURE_2D);
  }
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  draw_vertex_colours(mesh, *material, textured);
  glDisable(GL_TEXTURE_2D);
}

void WzrPlayerEffectC::draw_textured(SceneItemC* item, DrawPassC& pass) {
  MaterialC* material = evaluate_material(item, pass);
  if (material == nullptr) {
    return;
  }
  if (!bind_texture(material, pass)) {
    glDisable(GL_TEXTURE_2D);
  }
  glColor4f(material->diffuse.r, material->diffuse.g, material->diffuse.b,
            material->opacity * frame_.wire_color.a);
  item->draw(pass.item_args);
  glDisable(GL_TEXTURE_2D);
}

// Sends each triangle corner by itself, since positions and texture coordinates have separate
// indices. Polygon mode, material and texture must be set before the call, because OpenGL does not
// accept such changes between glBegin and glEnd.
void WzrPlayerEffectC::draw_flat(const MeshC& mesh, const MaterialC& material, bool textured) {
  const std::int32_t corners = mesh.get_face_count() * 3;
  const GLfloat colour[4] = {material.diffuse.r, material.diffuse.g, material.diffuse.b,
                             material.opacity * frame_.wire_color.a};
  GLfloat normal[3];
  GLfloat vertex[3];
  glBegin(GL_TRIANGLES);
  for (std::int32_t i = 0; i < corners; ++i) {
    glColor4fv(colour);
    // The normal is set at corners 0, 3, 6 and so on, and OpenGL keeps it for the two that follow.
    // Corner 7, for example, uses the normal of face 7 / 3 = 2.
    if (i % 3 == 0) {
      mesh.get_face_normal(i / 3, normal);
      glNormal3fv(normal);
    }
    if (textured) {
      const Vector2C uv = mesh.get_texture_vertex(mesh.get_texture_face_index(i));
      glTexCoord2f(uv.x, uv.y);
    }
    mesh.get_vertex(mesh.get_face_index(i), vertex);
    // glVertex takes the current colour, normal and texture coordinate with it, so it has to come
    // last for each corner.
    glVertex3fv(vertex);
  }
  glEnd();
}

void WzrPlayerEffectC::draw_vertex_colours(const MeshC& mesh, const MaterialC& material,
                                           bool textured) {
  const std::int32_t corners = mesh.get_face_count() * 3;
  const bool coloured = mesh.has_colours();
  const float alpha = frame_.wire_color.a;
  // The material's diffuse colour serves the whole mesh when it has no colours of its own.
  GLfloat colour[4] = {material.diffuse.r, material.diffuse.g, material.diffuse.b,
                       material.opacity * alpha};
  GLfloat normal[3];
  GLfloat vertex[3];
  glBegin(GL_TRIANGLES);
  for (std::int32_t i = 0; i < corners; ++i) {
    if (coloured) {
      const ColorC c = mesh.get_colour(mesh.get_colour_face_index(i));
      colour[0] = c.r;
      colour[1] = c.g;
      colour[2] = c.b;
      // A mesh colour brings no alpha, and the material's opacity is not used with it: opacity 0.5
      // and wire alpha 0.8 give 0.4 without mesh colours and 0.8 with them.
      colour[3] = alpha;
    }
    glColor4fv(colour);
    // Unlike in draw_flat, the normal is fetched for each corner, so it can vary across a face.
    mesh.get_corner_normal(i, normal);
    glNormal3fv(normal);
    if (textured) {
      const Vector2C uv = mesh.get_texture_vertex(mesh.get_texture_face_index(i));
      glTexCoord2f(uv.x, uv.y);
    }
    mesh.get_vertex(mesh.get_face_index(i), vertex);
    glVertex3fv(vertex);
  }
  glEnd();
}
