// The corners of a quad that faces the camera, for the item kinds that draw flares at
// points (billboards, streams): offsets from a point along the camera's right and up
// axes as seen from the node, turned by a roll angle, with their texture coordinates.
// Reads the current OpenGL model-view matrix, so the node's transform must be set.
#pragma once

#include "animation/math/vector3.h"

struct FacingQuadC {
  // Corners 0-3: top left, top right, bottom right, bottom left.
  Vector3C corner[4];
  static constexpr float kTexCoords[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
};

// Right R and up U are the first two rows of the model-view matrix's linear part;
// the corners are -R·sx + U·sy, R·sx + U·sy, R·sx - U·sy, -R·sx - U·sy.
FacingQuadC make_facing_quad(const Vector3C& right, const Vector3C& up, float half_width,
                             float half_height, float roll_degrees);
FacingQuadC facing_quad_from_view(float half_width, float half_height, float roll_degrees);
