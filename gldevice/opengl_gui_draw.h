// The OpenGL GUI drawing interface (class (0, 10002), "OpenGL GUIDI") that every
// OpenGL device owns: flat drawing in layout units after begin_gui, and bitmap text
// in display lists made by create_font.
#pragma once

#include <cstdint>

#include "animation/device/gui_draw.h"

class GraphicsDeviceC;
class ViewportC;

class OpenGLGuiDrawC : public GuiDrawC {
 public:
  explicit OpenGLGuiDrawC(GraphicsDeviceC* device = nullptr) : device_(device) {}

  ModuleObjectC* create() override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  void fill_layout(const ColorC& colour) override;
  void begin_gui() override;
  void end_gui() override;
  const char* create_font(const char* font) override;
  void draw_text(const Vector2C& point, const char* text) override;
  void set_colour(const ColorC& colour) override;
  void set_point_size(float size) override;
  void draw_line(const Vector2C& a, const Vector2C& b) override;
  void draw_point(const Vector2C& point) override;
  void draw_grid(float width, float height, float spacing) override;
  void draw_selection_box(const Vector2C& a, const Vector2C& b) override;
  void draw_box(const Vector2C& a, const Vector2C& b) override;
  void draw_marker(const Vector2C& centre, float radius) override;

  // The first of the 255 font lists, 0 while no font was made.
  std::uint32_t get_font_lists() const { return font_lists_; }
  // Deletes the font lists; the device calls it while its context still exists.
  void release_font_lists();

 protected:
  ~OpenGLGuiDrawC() override = default;

 private:
  ViewportC* viewport() const;

  GraphicsDeviceC* device_ = nullptr;
  std::uint32_t font_lists_ = 0;
};
