// The viewport of a graphics device or render buffer: maps the document's layout
// units (y up, origin bottom left) onto the surface's pixels, sets the OpenGL
// projection for the layout rectangle an effect draws into and clips drawing to the
// document's own layout. Reached with query_interface(SUPERCLASS_VIEWPORT).
#pragma once

#include <cstdint>

#include "animation/device/device_object.h"

class Box2C;
class Vector2C;

class ViewportC : public DeviceObjectC {
 public:
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(SUPERCLASS_VIEWPORT); }
  bool is_device() override { return false; }

  // Perspective view centred on rect whose horizontal field of view spans rect.
  virtual void set_perspective(const Box2C& rect, float fov_degrees, float aspect, float z_near,
                               float z_far) = 0;
  // rect's edges take the given values; note top before bottom.
  virtual void set_ortho(const Box2C& rect, float left, float right, float top, float bottom,
                         float z_near, float z_far) = 0;
  // One unit per pixel over the whole viewport; the scissor still follows rect.
  virtual void set_pixel_ortho(const Box2C& rect, float z_near, float z_far) = 0;
  // Pixels are relative to the viewport origin and counted bottom-up.
  virtual Vector2C pixel_to_layout(const Vector2C& point) = 0;
  virtual Vector2C layout_to_pixel(const Vector2C& point) = 0;
  virtual Vector2C pixel_to_layout_delta(const Vector2C& delta) = 0;
  virtual Vector2C layout_to_pixel_delta(const Vector2C& delta) = 0;
  virtual const Box2C& get_layout() = 0;
  virtual const Box2C& get_reference_layout() = 0;
  virtual std::int32_t get_width() = 0;
  virtual std::int32_t get_height() = 0;
  virtual float get_vertical_scale() = 0;
  virtual void set_vertical_scale(float scale) = 0;
  virtual void set_viewport(std::int32_t x, std::int32_t y, std::int32_t width,
                            std::int32_t height) = 0;
  virtual void set_layout(const Box2C& layout) = 0;
  virtual void set_reference_layout(const Box2C& layout) = 0;
  // Re-issues the last projection and scissor and resets the model-view matrix.
  virtual void apply() = 0;

 protected:
  ~ViewportC() override = default;
};
