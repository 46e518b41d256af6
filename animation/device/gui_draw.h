// Flat 2D drawing in layout units on a graphics device: filling the document's
// layout, lines, points, boxes, a dot grid, an inverting selection box, a marker and
// bitmap text. Reached with query_interface(SUPERCLASS_GUI_DRAW); call begin_gui first.
#pragma once

#include "animation/device/device_object.h"

class ColorC;
class Vector2C;

class GuiDrawC : public DeviceObjectC {
 public:
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(SUPERCLASS_GUI_DRAW); }
  bool is_device() override { return false; }

  // Fills exactly the reference layout (no letterbox margins); alpha is not used.
  virtual void fill_layout(const ColorC& colour) = 0;
  virtual void begin_gui() = 0;
  virtual void end_gui() = 0;
  // font is a font name as the system's font lookup understands it ("DejaVu Sans:
  // pixelsize=16"), null for the default; returns the given font.
  virtual const char* create_font(const char* font) = 0;
  // Draws nothing until a font was made.
  virtual void draw_text(const Vector2C& point, const char* text) = 0;
  virtual void set_colour(const ColorC& colour) = 0;
  virtual void set_point_size(float size) = 0;
  virtual void draw_line(const Vector2C& a, const Vector2C& b) = 0;
  virtual void draw_point(const Vector2C& point) = 0;
  virtual void draw_grid(float width, float height, float spacing) = 0;
  // Drawn twice at the same place, the box leaves the picture as it was.
  virtual void draw_selection_box(const Vector2C& a, const Vector2C& b) = 0;
  virtual void draw_box(const Vector2C& a, const Vector2C& b) = 0;
  virtual void draw_marker(const Vector2C& centre, float radius) = 0;

 protected:
  ~GuiDrawC() override = default;
};
