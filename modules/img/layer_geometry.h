// Where an image layer's rectangle lies in layout units and which part of the texture
// it shows, from the effect's placement parameters and the image's size. Plain math,
// kept apart from the drawing so it can be checked on its own.
#pragma once

#include "animation/math/box2.h"
#include "animation/math/vector2.h"

enum class ImageFitE { stretch = 0, keep_aspect = 1 };

struct LayerPlacementC {
  Vector2C position{0.0f, 0.0f};
  Vector2C size{0.0f, 0.0f};  // 0 or less on an axis: the image's size there
  Vector2C scale{1.0f, 1.0f};
  float rotation_degrees = 0.0f;
  Vector2C pivot{0.5f, 0.5f};
  ImageFitE fit = ImageFitE::stretch;
  Vector2C uv_offset{0.0f, 0.0f};
  Vector2C uv_scale{1.0f, 1.0f};
};

struct LayerGeometryC {
  // The rectangle's corners: bottom left, bottom right, top right, top left.
  Vector2C rectangle[4];
  // The drawn quad (smaller than the rectangle with "Keep Aspect") and its texture
  // coordinates, in the same corner order.
  Vector2C quad[4];
  Vector2C uv[4];
  Box2C bbox;
  // False when nothing can be drawn: no area, or values that are not finite.
  bool drawable = false;
};

LayerGeometryC compute_layer_geometry(const LayerPlacementC& placement, float image_width,
                                      float image_height);
