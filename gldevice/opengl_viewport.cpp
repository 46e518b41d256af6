/*
 * Turns layout rectangles into OpenGL projections and scissor boxes. set_viewport and set_layout
 * only store numbers and refresh the pixel scales that the conversions and compute methods read,
 * so both must be up to date before a projection is set. The perspective and ortho setters work
 * out a volume for the whole viewport such that the given rectangle shows the wanted view, load
 * it, and clip drawing to the rectangle. The volume and scissor box are kept, so apply can load
 * them again after other drawing has replaced the GL state.
 */
#include "gldevice/opengl_viewport.h"

#include "platform/opengl_functions.h"

#include <cmath>

namespace {

// The degree-to-radian factor the projections have always used.
constexpr double kDegreesToRadians = 0.01745329252;

std::int32_t round_half_up(double value) { return static_cast<std::int32_t>(value + 0.5); }

// glFrustum and glOrtho reject degenerate volumes with a GL error; an unusable
// viewport or rectangle leaves the identity projection instead.
bool is_usable_volume(const ProjectionVolumeC& v, bool perspective) {
  const double values[] = {v.left, v.right, v.bottom, v.top, v.z_near, v.z_far};
  // The compute methods divide by rectangle sizes and pixel counts; a zero there arrives as
  // infinity or NaN.
  for (double value : values) {
    if (!std::isfinite(value)) {
      return false;
    }
  }
  if (v.left == v.right || v.bottom == v.top || v.z_near == v.z_far) {
    return false;
  }
  return !perspective || (v.z_near > 0.0 && v.z_far > 0.0);
}

}  // namespace

ModuleObjectC* OpenGLViewportC::create() { return new OpenGLViewportC(); }

ClassIdentifierC OpenGLViewportC::get_class_id() { return ClassIdentifierC(0, 10001); }

const char* OpenGLViewportC::get_class_name() { return "OpenGL Viewport"; }

u32 OpenGLViewportC::save(ChunkSaverC* /*saver*/) { return 0; }

u32 OpenGLViewportC::load(ChunkLoaderC* /*loader*/) { return 0; }

// Must run after every change of size or layout. A width of 800 over 4 layout units gives 200
// pixels per unit and 0.005 units per pixel; absolute sizes keep the scales positive for a
// mirrored layout.
void OpenGLViewportC::recompute_scales() {
  const double layout_width = std::fabs(static_cast<double>(layout_.max.x) - layout_.min.x);
  const double layout_height = std::fabs(static_cast<double>(layout_.max.y) - layout_.min.y);
  if (width_ > 1 && height_ > 1 && layout_width != 0.0 && layout_height != 0.0) {
    pixels_per_unit_x_ = width_ / layout_width;
    pixels_per_unit_y_ = height_ / layout_height;
    units_per_pixel_x_ = layout_width / width_;
    units_per_pixel_y_ = layout_height / height_;
  } else {
    // Zero scales stand for no usable viewport: conversions then give the layout's minimum or zero
    // instead of dividing by zero.
    pixels_per_unit_x_ = pixels_per_unit_y_ = 0.0;
    units_per_pixel_x_ = units_per_pixel_y_ = 0.0;
  }
}

Vector2C OpenGLViewportC::pixel_to_layout(const Vector2C& point) {
  return Vector2C(static_cast<float>(units_per_pixel_x_ * point.x + layout_.min.x),
                  static_cast<float>(units_per_pixel_y_ * point.y + layout_.min.y));
}

Vector2C OpenGLViewportC::layout_to_pixel(const Vector2C& point) {
  return Vector2C(
      static_cast<float>((static_cast<double>(point.x) - layout_.min.x) * pixels_per_unit_x_),
      static_cast<float>((static_cast<double>(point.y) - layout_.min.y) * pixels_per_unit_y_));
}

Vector2C OpenGLViewportC::pixel_to_layout_delta(const Vector2C& delta) {
  return Vector2C(static_cast<float>(units_per_pixel_x_ * delta.x),
                  static_cast<float>(units_per_pixel_y_ * delta.y));
}

Vector2C OpenGLViewportC::layout_to_pixel_delta(const Vector2C& delta) {
  return Vector2C(static_cast<float>(pixels_per_unit_x_ * delta.x),
                  static_cast<float>(pixels_per_unit_y_ * delta.y));
}

const Box2C& OpenGLViewportC::get_layout() { return layout_; }

const Box2C& OpenGLViewportC::get_reference_layout() { return reference_layout_; }

std::int32_t OpenGLViewportC::get_width() { return width_; }

std::int32_t OpenGLViewportC::get_height() { return height_; }

float OpenGLViewportC::get_vertical_scale() { return vertical_scale_; }

void OpenGLViewportC::set_vertical_scale(float scale) { vertical_scale_ = scale; }

// Sends nothing to OpenGL. A stored perspective or ortho volume and the scissor box keep the old
// size until the next setter call.
void OpenGLViewportC::set_viewport(std::int32_t x, std::int32_t y, std::int32_t width,
                                   std::int32_t height) {
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
  recompute_scales();
}

void OpenGLViewportC::set_layout(const Box2C& layout) {
  layout_ = layout;
  recompute_scales();
}

void OpenGLViewportC::set_reference_layout(const Box2C& layout) { reference_layout_ = layout; }

ScissorBoxC OpenGLViewportC::compute_scissor(const Box2C& rect) const {
  // A mirrored rectangle still covers its area, so it is clipped in normal form.
  const Box2C clipped = rect.trim(reference_layout_.normalize());
  const double px = (static_cast<double>(clipped.min.x) - layout_.min.x) * pixels_per_unit_x_;
  const double py = (static_cast<double>(clipped.min.y) - layout_.min.y) * pixels_per_unit_y_;
  const double sx = pixels_per_unit_x_ * (static_cast<double>(clipped.max.x) - clipped.min.x);
  const double sy = pixels_per_unit_y_ * (static_cast<double>(clipped.max.y) - clipped.min.y);
  ScissorBoxC box;
  // The conversions count from the viewport's corner but glScissor counts from the window's, hence
  // the offset: 100 pixels in a viewport at x 10 gives 110.
  box.x = round_half_up(px) + x_;
  box.y = round_half_up(py) + y_;
  box.width = round_half_up(sx);
  box.height = round_half_up(sy);
  return box;
}

ProjectionVolumeC OpenGLViewportC::compute_perspective(const Box2C& rect, float fov_degrees,
                                                       float aspect, float z_near,
                                                       float z_far) const {
  const double centre_x = (static_cast<double>(rect.min.x) + rect.max.x) * 0.5;
  const double centre_y = (static_cast<double>(rect.min.y) + rect.max.y) * 0.5;
  const double cx = (centre_x - layout_.min.x) * pixels_per_unit_x_;
  const double cy = (centre_y - layout_.min.y) * pixels_per_unit_y_;
  const double sw = pixels_per_unit_x_ * (static_cast<double>(rect.max.x) - rect.min.x);
  const double w = width_;
  const double h = height_;
  const double l = (h / w) * vertical_scale_ * aspect;
  // Half the near-plane width of the whole viewport, widened so that the field of view spans the
  // rectangle alone: 801 pixels, a 400-pixel rectangle, 90 degrees and z_near 1 give 800 / 400 * 1
  // = 2.
  const double m = ((w - 1.0) / sw) * std::tan(fov_degrees * 0.5 * kDegreesToRadians) * z_near;
  // Shifts the volume so the view axis passes through the rectangle's centre. With those numbers,
  // a rectangle over pixels 0 to 400 has cx 200, so ox is (1 - 0.5) * 2 = 1 and the range is -1 to
  // 3, zero at pixel 200.
  const double ox = (1.0 - 2.0 * cx / (w - 1.0)) * m;
  const double oy = (1.0 - 2.0 * cy / (h - 1.0)) * m * l;
  ProjectionVolumeC v;
  v.left = -m + ox;
  v.right = m + ox;
  v.bottom = -m * l + oy;
  v.top = m * l + oy;
  v.z_near = z_near;
  v.z_far = z_far;
  return v;
}

ProjectionVolumeC OpenGLViewportC::compute_ortho(const Box2C& rect, float left, float right,
                                                 float top, float bottom, float z_near,
                                                 float z_far) const {
  // Units of the wanted view per layout unit, used to extend it from the rectangle to the layout.
  // A view of -1 to 1 over a rectangle 0 to 1 gives 2, and a layout 0 to 4 then spans -1 to 7.
  const double kx = (static_cast<double>(right) - left) /
                    std::fabs(static_cast<double>(rect.max.x) - rect.min.x);
  const double ky = (static_cast<double>(top) - bottom) /
                    std::fabs(static_cast<double>(rect.max.y) - rect.min.y);
  ProjectionVolumeC v;
  v.left = left + kx * (static_cast<double>(layout_.min.x) - rect.min.x);
  v.right = right + kx * (static_cast<double>(layout_.max.x) - rect.max.x);
  v.bottom = bottom + ky * (static_cast<double>(layout_.min.y) - rect.min.y);
  v.top = top + ky * (static_cast<double>(layout_.max.y) - rect.max.y);
  v.z_near = z_near;
  v.z_far = z_far;
  return v;
}

// Multiplies onto the current matrix, so callers select the projection matrix and load the
// identity first.
void OpenGLViewportC::issue_projection() const {
  if (projection_kind_ == PROJECTION_PERSPECTIVE) {
    if (is_usable_volume(volume_, true)) {
      glFrustum(volume_.left, volume_.right, volume_.bottom, volume_.top, volume_.z_near,
                volume_.z_far);
    }
  } else if (projection_kind_ == PROJECTION_PIXEL_ORTHO) {
    // Built from the present size, so apply after a resize follows it; only the depth range comes
    // from volume_.
    ProjectionVolumeC pixels;
    pixels.left = 0.0;
    pixels.right = width_;
    pixels.bottom = 0.0;
    pixels.top = height_;
    pixels.z_near = volume_.z_near;
    pixels.z_far = volume_.z_far;
    if (is_usable_volume(pixels, false)) {
      glOrtho(pixels.left, pixels.right, pixels.bottom, pixels.top, pixels.z_near,
              pixels.z_far);
    }
  } else if (is_usable_volume(volume_, false)) {
    glOrtho(volume_.left, volume_.right, volume_.bottom, volume_.top, volume_.z_near,
            volume_.z_far);
  }
}

void OpenGLViewportC::set_scissor(const Box2C& rect) {
  scissor_ = compute_scissor(rect);
  glScissor(scissor_.x, scissor_.y, scissor_.width, scissor_.height);
  glEnable(GL_SCISSOR_TEST);
}

void OpenGLViewportC::set_perspective(const Box2C& rect, float fov_degrees, float aspect,
                                      float z_near, float z_far) {
  projection_kind_ = PROJECTION_PERSPECTIVE;
  volume_ = compute_perspective(rect, fov_degrees, aspect, z_near, z_far);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  issue_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // The volume covers the whole viewport, so without this clip the scene would spill outside the
  // rectangle.
  set_scissor(rect);
}

void OpenGLViewportC::set_ortho(const Box2C& rect, float left, float right, float top,
                                float bottom, float z_near, float z_far) {
  projection_kind_ = PROJECTION_ORTHO;
  volume_ = compute_ortho(rect, left, right, top, bottom, z_near, z_far);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  issue_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  set_scissor(rect);
}

void OpenGLViewportC::set_pixel_ortho(const Box2C& rect, float z_near, float z_far) {
  projection_kind_ = PROJECTION_PIXEL_ORTHO;
  volume_.left = 0.0;
  volume_.right = width_;
  volume_.bottom = 0.0;
  volume_.top = height_;
  volume_.z_near = z_near;
  volume_.z_far = z_far;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  issue_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  set_scissor(rect);
}

// Reloads the kept projection and scissor box without recomputing them, which undoes what
// begin_gui of the GUI drawing interface did to both.
void OpenGLViewportC::apply() {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  issue_projection();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glScissor(scissor_.x, scissor_.y, scissor_.width, scissor_.height);
  glEnable(GL_SCISSOR_TEST);
}
