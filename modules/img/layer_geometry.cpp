/*
 * Works out an image layer's corners, texture coordinates and bounds from its placement. Size and
 * scale give a signed width and height, the pivot sets the rectangle around the origin, and the
 * fit may shrink the drawn quad inside it. Rotation and position are applied last, to rectangle
 * and quad alike.
 */
#include "modules/img/layer_geometry.h"

#include <algorithm>
#include <cmath>

#include "animation/math/math_constants.h"

namespace {

bool finite(const Vector2C& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

}  // namespace

LayerGeometryC compute_layer_geometry(const LayerPlacementC& placement, float image_width,
                                      float image_height) {
  LayerGeometryC geometry;
  // Each axis falls back to the image's size by itself. A negative scale makes the extent
  // negative, which mirrors the picture.
  const float width = (placement.size.x > 0.0f ? placement.size.x : image_width) * placement.scale.x;
  const float height =
      (placement.size.y > 0.0f ? placement.size.y : image_height) * placement.scale.y;

  // The rectangle around the pivot, in its own frame.
  const Vector2C low(-placement.pivot.x * width, -placement.pivot.y * height);
  // With a width of 100, a pivot of 0.5 spans -50 to 50 and a pivot of 0 spans 0 to 100.
  const Vector2C high(low.x + width, low.y + height);
  const Vector2C centre((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f);
  float half_x = width * 0.5f;
  float half_y = height * 0.5f;
  if (placement.fit == ImageFitE::keep_aspect && image_width > 0.0f && image_height > 0.0f &&
      width != 0.0f && height != 0.0f) {
    const float image_aspect = image_width / image_height;
    // Compares sizes without their signs, then puts the sign back so that mirroring survives. For
    // a 200 x 100 image in a 100 x 100 rectangle, 1 is not above 2, so half_y becomes 50 / 2 = 25
    // and the quad is 100 x 50.
    if (std::fabs(width) / std::fabs(height) > image_aspect) {
      half_x = std::copysign(std::fabs(half_y) * image_aspect, width);
    } else {
      half_y = std::copysign(std::fabs(half_x) / image_aspect, height);
    }
  }

  const float radians = placement.rotation_degrees * kPi / 180.0f;
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  // Rotates about the pivot, which is the origin of this frame, so the pivot itself lands on
  // position.
  auto place = [&](float x, float y) {
    return Vector2C(placement.position.x + x * c - y * s, placement.position.y + x * s + y * c);
  };
  const Vector2C rectangle[4] = {{low.x, low.y}, {high.x, low.y}, {high.x, high.y}, {low.x, high.y}};
  const Vector2C quad[4] = {{centre.x - half_x, centre.y - half_y},
                            {centre.x + half_x, centre.y - half_y},
                            {centre.x + half_x, centre.y + half_y},
                            {centre.x - half_x, centre.y + half_y}};
  const Vector2C unit[4] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  bool all_finite = true;
  for (int i = 0; i < 4; ++i) {
    geometry.rectangle[i] = place(rectangle[i].x, rectangle[i].y);
    geometry.quad[i] = place(quad[i].x, quad[i].y);
    geometry.uv[i] = Vector2C(unit[i].x * placement.uv_scale.x + placement.uv_offset.x,
                              unit[i].y * placement.uv_scale.y + placement.uv_offset.y);
    all_finite = all_finite && finite(geometry.rectangle[i]) && finite(geometry.quad[i]) &&
                 finite(geometry.uv[i]);
  }
  // The box covers the whole rectangle, even where keep_aspect leaves parts of it undrawn.
  geometry.bbox = Box2C(geometry.rectangle[0], geometry.rectangle[0]);
  for (const Vector2C& corner : geometry.rectangle) {
    geometry.bbox.min.x = std::min(geometry.bbox.min.x, corner.x);
    geometry.bbox.min.y = std::min(geometry.bbox.min.y, corner.y);
    geometry.bbox.max.x = std::max(geometry.bbox.max.x, corner.x);
    geometry.bbox.max.y = std::max(geometry.bbox.max.y, corner.y);
  }
  // The corners and box are filled in even when this is false, so callers must test it before
  // using them.
  geometry.drawable = all_finite && width != 0.0f && height != 0.0f;
  return geometry;
}
