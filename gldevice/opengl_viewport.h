// The OpenGL viewport that every device and render buffer owns: layout-to-pixel
// conversions (computed in doubles), the three projections, the scissor that keeps
// drawing inside the document's own layout, and apply() at the start of a frame.
#pragma once

#include <cstdint>

#include "animation/device/viewport.h"
#include "animation/math/box2.h"
#include "animation/math/vector2.h"

// These values select the GL call in issue_projection, where any value other than the other two is
// treated as ortho.
inline constexpr std::int32_t PROJECTION_ORTHO = 0;
inline constexpr std::int32_t PROJECTION_PERSPECTIVE = 1;
inline constexpr std::int32_t PROJECTION_PIXEL_ORTHO = 2;

// A scissor rectangle in window pixels.
struct ScissorBoxC {
  // Includes the viewport's offset within the window, as glScissor expects.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 1;
  std::int32_t height = 1;

  bool operator==(const ScissorBoxC&) const = default;
};

// The six bounds in the order glFrustum and glOrtho take them. Left may exceed right, and bottom
// may exceed top, which mirrors the picture, but equal pairs are refused when the volume is
// issued.
struct ProjectionVolumeC {
  double left = -1.0;
  double right = 1.0;
  double bottom = -1.0;
  double top = 1.0;
  double z_near = -1.0;
  double z_far = 1.0;
};

class OpenGLViewportC : public ViewportC {
 public:
  OpenGLViewportC() = default;

  ModuleObjectC* create() override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  // For all three projection setters rect is in layout units, a GL context must be current, and
  // the size and layout should already be set.
  void set_perspective(const Box2C& rect, float fov_degrees, float aspect, float z_near,
                       float z_far) override;
  void set_ortho(const Box2C& rect, float left, float right, float top, float bottom,
                 float z_near, float z_far) override;
  void set_pixel_ortho(const Box2C& rect, float z_near, float z_far) override;
  // These two convert positions and take the layout's min corner into account; the delta versions
  // below convert distances and do not.
  Vector2C pixel_to_layout(const Vector2C& point) override;
  Vector2C layout_to_pixel(const Vector2C& point) override;
  Vector2C pixel_to_layout_delta(const Vector2C& delta) override;
  Vector2C layout_to_pixel_delta(const Vector2C& delta) override;
  // Returns a reference to the member, so a later set_layout changes what the caller sees through
  // it.
  const Box2C& get_layout() override;
  const Box2C& get_reference_layout() override;
  std::int32_t get_width() override;
  std::int32_t get_height() override;
  float get_vertical_scale() override;
  // Stored only; the next set_perspective is the first to use it.
  void set_vertical_scale(float scale) override;
  void set_viewport(std::int32_t x, std::int32_t y, std::int32_t width,
                    std::int32_t height) override;
  void set_layout(const Box2C& layout) override;
  void set_reference_layout(const Box2C& layout) override;
  void apply() override;

  // The computations behind the projections, without touching OpenGL.
  ScissorBoxC compute_scissor(const Box2C& rect) const;
  // May return infinite or NaN bounds for an empty rect or viewport; the check comes only in
  // issue_projection.
  ProjectionVolumeC compute_perspective(const Box2C& rect, float fov_degrees, float aspect,
                                        float z_near, float z_far) const;
  ProjectionVolumeC compute_ortho(const Box2C& rect, float left, float right, float top,
                                  float bottom, float z_near, float z_far) const;

  std::int32_t get_x() const { return x_; }
  std::int32_t get_y() const { return y_; }
  std::int32_t get_projection_kind() const { return projection_kind_; }
  const ProjectionVolumeC& get_projection_volume() const { return volume_; }
  const ScissorBoxC& get_scissor_box() const { return scissor_; }

 protected:
  // Being protected, it stops outside code from deleting the viewport through this type or placing
  // one on the stack.
  ~OpenGLViewportC() override = default;

 private:
  void recompute_scales();
  void set_scissor(const Box2C& rect);
  void issue_projection() const;

  // The layout area that the viewport's full width and height cover.
  Box2C layout_;
  // Limits the scissor only; it has no influence on scales or projections.
  Box2C reference_layout_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  // The four factors are set together by recompute_scales, and all are zero while the size or
  // layout is unusable.
  double units_per_pixel_x_ = 0.0;
  double units_per_pixel_y_ = 0.0;
  double pixels_per_unit_x_ = 0.0;
  double pixels_per_unit_y_ = 0.0;
  float vertical_scale_ = 1.0f;
  std::int32_t projection_kind_ = PROJECTION_ORTHO;
  ScissorBoxC scissor_;
  // The last volume computed, kept even when it is unusable and nothing was issued for it.
  ProjectionVolumeC volume_;
};
