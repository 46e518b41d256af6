/*
 * Draws flat shapes and text with immediate-mode OpenGL calls into whatever context is current.
 * GUI drawing starts with begin_gui, which maps the viewport's layout onto the drawing area and
 * switches off scene state. The shape methods then send vertices, and where they set no colour or
 * point size of their own, those come from earlier calls. Text depends on create_font having
 * filled a range of display lists, which stay until release_font_lists.
 */
#include "gldevice/opengl_gui_draw.h"

#include "platform/opengl_functions.h"

#include <cmath>
#include <cstring>

#include "animation/device/graphics_device.h"
#include "animation/device/viewport.h"
#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "animation/math/math_constants.h"
#include "animation/math/vector2.h"
#include "gldevice/bitmap_font.h"
#include "platform/debug_log.h"

namespace {

// More grid points than this cannot be told apart on any screen; a grid that would
// need them (a spacing near zero) is not drawn.
constexpr double kMostGridPoints = 16.0 * 1024 * 1024;

constexpr float kMarkerStep = kPi / 8.0f;  // sixteen points around the circle

void outline(const Vector2C& a, const Vector2C& b) {
  glBegin(GL_LINE_LOOP);
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, a.y);
  glVertex2f(b.x, b.y);
  glVertex2f(a.x, b.y);
  glEnd();
}

}  // namespace

ModuleObjectC* OpenGLGuiDrawC::create() { return new OpenGLGuiDrawC(); }

ClassIdentifierC OpenGLGuiDrawC::get_class_id() { return ClassIdentifierC(0, 10002); }

const char* OpenGLGuiDrawC::get_class_name() { return "OpenGL GUIDI"; }

u32 OpenGLGuiDrawC::save(ChunkSaverC* /*saver*/) { return 0; }

u32 OpenGLGuiDrawC::load(ChunkLoaderC* /*loader*/) { return 0; }

ViewportC* OpenGLGuiDrawC::viewport() const {
  if (device_ == nullptr) {
    return nullptr;
  }
  return static_cast<ViewportC*>(device_->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
}

void OpenGLGuiDrawC::fill_layout(const ColorC& colour) {
  ViewportC* view = viewport();
  if (view == nullptr) {
    return;
  }
  const Box2C& r = view->get_reference_layout();
  // With depth writes off the fill leaves no depth values, so geometry drawn later is not hidden
  // behind it.
  glDepthMask(GL_FALSE);
  glColor3f(colour.r, colour.g, colour.b);
  glBegin(GL_QUADS);
  glVertex2f(r.min.x, r.min.y);
  glVertex2f(r.max.x, r.min.y);
  glVertex2f(r.max.x, r.max.y);
  glVertex2f(r.min.x, r.max.y);
  glEnd();
  glDepthMask(GL_TRUE);
}

void OpenGLGuiDrawC::begin_gui() {
  ViewportC* view = viewport();
  if (view == nullptr) {
    return;
  }
  const Box2C& l = view->get_layout();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // glOrtho refuses an empty range with an error; an empty layout keeps the identity.
  if (l.min.x != l.max.x && l.min.y != l.max.y) {
    glOrtho(l.min.x, l.max.x, l.min.y, l.max.y, -1.0, 1.0);
  }
  glMatrixMode(GL_MODELVIEW);
  // end_gui restores none of these, so scene drawing that follows must enable what it needs
  // itself.
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
}

void OpenGLGuiDrawC::end_gui() {}

const char* OpenGLGuiDrawC::create_font(const char* font) {
  // A second font reuses the same list names; if building it fails, the earlier font is gone too
  // and get_font_lists returns 0. The returned name is the argument either way and does not tell
  // success.
  const std::uint32_t lists = font_lists_ != 0 ? font_lists_ : glGenLists(kBitmapFontListCount);
  if (lists == 0) {
    korv::debug_log("create_font: no display lists left\n");
    return font;
  }
  font_lists_ = lists;
  if (!BitmapFontC::build_lists(font, font_lists_)) {
    // Without glyphs the lists would draw nothing but still move; text is dropped instead.
    glDeleteLists(font_lists_, kBitmapFontListCount);
    font_lists_ = 0;
  }
  return font;
}

void OpenGLGuiDrawC::release_font_lists() {
  if (font_lists_ != 0) {
    glDeleteLists(font_lists_, kBitmapFontListCount);
    font_lists_ = 0;
  }
}

void OpenGLGuiDrawC::draw_text(const Vector2C& point, const char* text) {
  if (font_lists_ == 0 || text == nullptr) {
    return;
  }
  // Bitmap fragments are textured, fogged and depth tested like any other; text
  // must show in the current colour whatever the scene left enabled.
  glPushAttrib(GL_ENABLE_BIT | GL_LIST_BIT);
  glDisable(GL_TEXTURE_1D);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_FOG);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_LIGHTING);
  // The raster position captures the current colour here, lit if lighting is on, so set_colour
  // must come first and the disables above must precede this line. A point outside the view volume
  // makes the position invalid and the whole text vanishes.
  glRasterPos2f(point.x, point.y);
  glListBase(font_lists_);
  // Each byte is an offset from the list base: 'A' (65) calls list font_lists_ + 65.
  glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
  glPopAttrib();
}

void OpenGLGuiDrawC::set_colour(const ColorC& colour) {
  glColor4f(colour.r, colour.g, colour.b, colour.a);
}

void OpenGLGuiDrawC::set_point_size(float size) {
  // OpenGL rejects sizes of zero or less with an error.
  if (size > 0.0f && std::isfinite(size)) {
    glPointSize(size);
  }
}

void OpenGLGuiDrawC::draw_line(const Vector2C& a, const Vector2C& b) {
  glBegin(GL_LINES);
  glVertex2f(a.x, a.y);
  glVertex2f(b.x, b.y);
  glEnd();
}

void OpenGLGuiDrawC::draw_point(const Vector2C& point) {
  glBegin(GL_POINTS);
  glVertex2f(point.x, point.y);
  glEnd();
}

void OpenGLGuiDrawC::draw_grid(float width, float height, float spacing) {
  // A zero spacing gives infinity or NaN here, which the next test rejects. The far edge gets no
  // points: width 100 with spacing 10 gives quotient 10 and 9 columns, at 10 to 90.
  const double columns_quotient = std::trunc(static_cast<double>(width) / spacing);
  const double rows_quotient = std::trunc(static_cast<double>(height) / spacing);
  if (!(spacing > 0.0f) || !std::isfinite(columns_quotient) || !std::isfinite(rows_quotient)) {
    return;
  }
  const double columns = columns_quotient - 1.0;
  const double rows = rows_quotient - 1.0;
  // Both signs are tested because two negative counts would multiply to a large positive number,
  // though the loops draw nothing for them.
  if (columns > 0.0 && rows > 0.0 && columns * rows > kMostGridPoints) {
    korv::debug_logf("draw_grid: %g x %g points is too many\n", columns, rows);
    return;
  }
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glPointSize(1.0f);
  glBegin(GL_POINTS);
  float x = spacing;
  for (double i = 1.0; i <= columns; i += 1.0, x += spacing) {
    float y = spacing;
    for (double j = 1.0; j <= rows; j += 1.0, y += spacing) {
      glVertex2f(x, y);
    }
  }
  glEnd();
  glDisable(GL_BLEND);
}

void OpenGLGuiDrawC::draw_selection_box(const Vector2C& a, const Vector2C& b) {
  glLineStipple(1, 0x5555);
  glEnable(GL_LINE_STIPPLE);
  glEnable(GL_BLEND);
  // Inverts what is under the box, so drawing it again takes it away.
  glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ZERO);
  // White times one minus the destination gives the inverse: 0.25 becomes 0.75, and a second pass
  // makes it 0.25 again. The current colour stays white afterwards.
  glColor3ub(255, 255, 255);
  outline(a, b);
  glDisable(GL_LINE_STIPPLE);
  glDisable(GL_BLEND);
}

void OpenGLGuiDrawC::draw_box(const Vector2C& a, const Vector2C& b) { outline(a, b); }

void OpenGLGuiDrawC::draw_marker(const Vector2C& centre, float radius) {
  Vector2C p[16];
  for (int k = 0; k < 16; ++k) {
    const float angle = static_cast<float>(k) * kMarkerStep;
    p[k] = Vector2C(centre.x + radius * std::sin(angle), centre.y + radius * std::cos(angle));
  }
  glBegin(GL_LINES);
  // Points 2 and 10 lie at 45 and 225 degrees, 6 and 14 at 135 and 315, so the two lines are
  // diameters that cross at right angles.
  glVertex2f(p[2].x, p[2].y);
  glVertex2f(p[10].x, p[10].y);
  glVertex2f(p[6].x, p[6].y);
  glVertex2f(p[14].x, p[14].y);
  glEnd();
  glBegin(GL_LINE_LOOP);
  for (const Vector2C& point : p) {
    glVertex2f(point.x, point.y);
  }
  glEnd();
}
