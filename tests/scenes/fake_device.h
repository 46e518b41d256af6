// A graphics device without OpenGL for the scene classes' tests: it records the calls
// the scene classes make (render targets, frame brackets, viewport layouts, GUI fills)
// and makes render buffers that only remember their size and whether they were released.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "animation/device/graphics_device.h"
#include "animation/device/gui_draw.h"
#include "animation/device/render_buffer.h"
#include "animation/device/viewport.h"
#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "animation/math/vector2.h"

namespace scenes_test {

// What happened, in order, as short texts ("target 2", "fill", "layout ...").
struct DeviceJournal {
  // One journal is shared by the device, its viewports, its GUI and its buffers, so the order of
  // calls across these objects is kept. Tests compare whole texts, which makes the wording and the
  // spacing part of what is checked.
  std::vector<std::string> calls;
  // Buffers made and released; buffers are numbered from 1 in the order made.
  std::int32_t buffers_made = 0;
  // Counted in the buffer's destructor, while create_buffer counts the other side; the two are
  // equal once nothing is left alive.
  std::int32_t buffers_released = 0;
  void add(std::string call) { calls.push_back(std::move(call)); }
};

// Gives short texts that are easy to write in an expectation: std::to_string makes "0.500000" of
// 0.5 and "640.000000" of 640, and these become "0.5" and "640". Differences beyond the sixth
// decimal are lost.
inline std::string box_text(const Box2C& b) {
  auto number = [](float v) {
    std::string text = std::to_string(v);
    // The search for the last character that is not '0' stops at the decimal point, so the zeros
    // of a whole number survive: "100.000000" is cut to "100." and then to "100".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') {
      text.pop_back();
    }
    return text;
  };
  return "(" + number(b.min.x) + ", " + number(b.min.y) + ")-(" + number(b.max.x) + ", " +
         number(b.max.y) + ")";
}

class FakeViewportC : public ViewportC {
 public:
  // The owner is the prefix of each line this viewport records, which tells "window layout ..."
  // from "buffer 1 layout ...".
  explicit FakeViewportC(DeviceJournal* journal, std::string owner)
      : journal_(journal), owner_(std::move(owner)) {}
  ModuleObjectC* create() override { return new FakeViewportC(journal_, owner_); }
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(0x7E57, 2); }
  const char* get_class_name() override { return "Fake Viewport"; }
  u32 save(ChunkSaverC*) override { return 0; }
  u32 load(ChunkLoaderC*) override { return 0; }
  void set_perspective(const Box2C&, float, float, float, float) override {}
  void set_ortho(const Box2C&, float, float, float, float, float, float) override {}
  void set_pixel_ortho(const Box2C&, float, float) override {}
  // Pixels and layout units are the same here, so the four conversions hand back what they get.
  Vector2C pixel_to_layout(const Vector2C& p) override { return p; }
  Vector2C layout_to_pixel(const Vector2C& p) override { return p; }
  Vector2C pixel_to_layout_delta(const Vector2C& v) override { return v; }
  Vector2C layout_to_pixel_delta(const Vector2C& v) override { return v; }
  // Refers to the member itself, not to a copy. A caller that wants to put the layout back later
  // must copy the box before it calls set_layout.
  const Box2C& get_layout() override { return layout_; }
  const Box2C& get_reference_layout() override { return reference_; }
  std::int32_t get_width() override { return 0; }
  std::int32_t get_height() override { return 0; }
  float get_vertical_scale() override { return 1.0f; }
  void set_vertical_scale(float) override {}
  void set_viewport(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  void set_layout(const Box2C& layout) override {
    layout_ = layout;
    journal_->add(owner_ + " layout " + box_text(layout));
  }
  void set_reference_layout(const Box2C& layout) override {
    reference_ = layout;
    journal_->add(owner_ + " reference " + box_text(layout));
  }
  void apply() override {}

 private:
  DeviceJournal* journal_;
  std::string owner_;
  Box2C layout_;
  Box2C reference_;
};

class FakeBufferC : public RenderBufferC {
 public:
  // The viewport is named after the serial number, so the second buffer's viewport records as
  // "buffer 2". The state value stays 1 until an init that works sets it to 0.
  FakeBufferC(DeviceJournal* journal, std::int32_t serial, bool init_works)
      : journal_(journal), serial_(serial), init_works_(init_works),
        viewport_(new FakeViewportC(journal, "buffer " + std::to_string(serial))) {
    set_state_value(1);
  }
  ModuleObjectC* create() override { return nullptr; }
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(0x7E57, 3); }
  const char* get_class_name() override { return "Fake Buffer"; }
  DeviceObjectC* query_interface(const SuperClassIdC& id) override {
    return id == SuperClassIdC(SUPERCLASS_VIEWPORT) ? viewport_.get() : nullptr;
  }
  u32 save(ChunkSaverC*) override { return 0; }
  u32 load(ChunkLoaderC*) override { return 0; }
  void set_device(GraphicsDeviceC*) override {}
  // The size is remembered and recorded even when init is told to fail, so a test can see which
  // size was asked for. A 512 x 256 request on the first buffer records "init 1 512x256".
  bool init(std::int32_t flags, std::int32_t width, std::int32_t height) override {
    flags_ = flags;
    width_ = width;
    height_ = height;
    journal_->add("init " + std::to_string(serial_) + " " + std::to_string(width) + "x" +
                  std::to_string(height));
    set_state_value(init_works_ ? 0 : 1);
    return init_works_;
  }
  void flush() override { journal_->add("flush " + std::to_string(serial_)); }
  void bind_texture(DeviceObjectC*, std::int32_t extra) override {
    journal_->add("bind " + std::to_string(serial_) + " " + std::to_string(extra));
  }
  void read_pixels(std::int32_t, void*) override {}
  bool begin_draw() override { return true; }

  std::int32_t serial() const { return serial_; }
  std::int32_t flags() const { return flags_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

 protected:
  // Protected, so outside code cannot delete a buffer directly. The journal is written here and
  // therefore has to outlive each buffer.
  ~FakeBufferC() override {
    ++journal_->buffers_released;
    journal_->add("release " + std::to_string(serial_));
  }

 private:
  DeviceJournal* journal_;
  std::int32_t serial_;
  bool init_works_;
  std::unique_ptr<FakeViewportC, ReleaseDeleter> viewport_;
  std::int32_t flags_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

class FakeGuiDrawC : public GuiDrawC {
 public:
  FakeGuiDrawC(DeviceJournal* journal, GraphicsDeviceC* device)
      : journal_(journal), device_(device) {}
  ModuleObjectC* create() override { return nullptr; }
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(0x7E57, 4); }
  const char* get_class_name() override { return "Fake GUI"; }
  u32 save(ChunkSaverC*) override { return 0; }
  u32 load(ChunkLoaderC*) override { return 0; }
  // Records the rectangle filled: the reference layout of the current viewport.
  void fill_layout(const ColorC& c) override {
    // The viewport is looked up at the time of the fill, not kept, so the recorded rectangle
    // follows the render target. The result is used without a null test: the device must offer a
    // viewport whenever something is filled.
    auto* view =
        static_cast<ViewportC*>(device_->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
    // Only the blue channel is recorded, rounded to 0 to 255: 1.0 gives 255 and 0.75 gives 191
    // (191.25 + 0.5, truncated). Red and green leave no trace in the journal.
    journal_->add("fill " + box_text(view->get_reference_layout()) + " " +
                  std::to_string(static_cast<int>(c.b * 255.0f + 0.5f)));
  }
  void begin_gui() override { journal_->add("begin_gui"); }
  void end_gui() override { journal_->add("end_gui"); }
  const char* create_font(const char* font) override { return font; }
  void draw_text(const Vector2C&, const char*) override {}
  void set_colour(const ColorC&) override {}
  void set_point_size(float) override {}
  void draw_line(const Vector2C&, const Vector2C&) override {}
  void draw_point(const Vector2C&) override {}
  void draw_grid(float, float, float) override {}
  void draw_selection_box(const Vector2C&, const Vector2C&) override {}
  void draw_box(const Vector2C&, const Vector2C&) override {}
  void draw_marker(const Vector2C&, float) override {}

 private:
  DeviceJournal* journal_;
  GraphicsDeviceC* device_;
};

class FakeDeviceC : public GraphicsDeviceC {
 public:
  explicit FakeDeviceC(DeviceJournal* journal)
      : journal_(journal), viewport_(new FakeViewportC(journal, "window")),
        gui_(new FakeGuiDrawC(journal, this)) {}

  // The new device writes to the same journal but starts with the window as its target and with
  // the three switches on.
  ModuleObjectC* create() override { return new FakeDeviceC(journal_); }
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(0x7E57, 1); }
  const char* get_class_name() override { return "Fake Device"; }
  DeviceObjectC* query_interface(const SuperClassIdC& id) override {
    if (id == SuperClassIdC(SUPERCLASS_VIEWPORT)) {
      // A buffer that is the target answers with its own viewport even while with_viewport is off;
      // that switch hides the window's viewport only.
      if (target_ != nullptr) {
        return target_->query_interface(id);
      }
      return with_viewport ? viewport_.get() : nullptr;
    }
    if (id == SuperClassIdC(SUPERCLASS_GUI_DRAW)) {
      return with_gui ? gui_.get() : nullptr;
    }
    return nullptr;
  }
  u32 save(ChunkSaverC*) override { return 0; }
  u32 load(ChunkLoaderC*) override { return 0; }
  bool init_device(void*, void*, u32, u32, std::int32_t, std::int32_t, std::int32_t,
                   DocumentAccessC*) override {
    return true;
  }
  void release_device() override {}
  void present() override { journal_->add("present"); }
  void activate() override {}
  void* get_hwnd() override { return nullptr; }
  bool show_info() override { return false; }
  bool set_fullscreen(std::int32_t, std::int32_t, std::int32_t) override { return false; }
  bool set_windowed() override { return false; }
  // The depth keeps its six decimals, unlike the numbers of box_text: flags 3, blue 1, depth 1 and
  // stencil 0 give "clear 3 255 1.000000 0".
  void clear_device(u32 flags, const ColorC& c, float depth, std::int32_t stencil) override {
    journal_->add("clear " + std::to_string(flags) + " " +
                  std::to_string(static_cast<int>(c.b * 255.0f + 0.5f)) + " " +
                  std::to_string(depth) + " " + std::to_string(stencil));
  }
  void begin_scene() override { journal_->add("begin_scene"); }
  void end_scene() override { journal_->add("end_scene"); }
  void push_state() override { journal_->add("push_state"); }
  void pop_state() override { journal_->add("pop_state"); }
  void set_size(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
  // Counting up first gives the first buffer serial 1. init_works is copied into the buffer, so
  // changing it later affects only buffers made afterwards. The device keeps no pointer to the
  // buffer; releasing it is up to the caller.
  RenderBufferC* create_buffer() override {
    return new FakeBufferC(journal_, ++journal_->buffers_made, init_works);
  }
  // Null stands for the window. The former target is returned so that nested drawing can put it
  // back, and any other buffer passed in must be a FakeBufferC, because its serial is read through
  // a static_cast.
  RenderBufferC* set_render_target(RenderBufferC* buffer) override {
    journal_->add("target " + (buffer != nullptr
                                   ? std::to_string(static_cast<FakeBufferC*>(buffer)->serial())
                                   : std::string("window")));
    RenderBufferC* previous = target_;
    // Only the pointer is kept. A buffer must stop being the target before it is released, or
    // query_interface would go through a dead pointer.
    target_ = buffer;
    return previous;
  }

  // The window's viewport, whatever the target and with_viewport say, so a fixture can set it up
  // directly.
  FakeViewportC* viewport() const { return viewport_.get(); }

  bool init_works = true;
  bool with_viewport = true;
  bool with_gui = true;

 protected:
  ~FakeDeviceC() override = default;

 private:
  DeviceJournal* journal_;
  std::unique_ptr<FakeViewportC, ReleaseDeleter> viewport_;
  std::unique_ptr<FakeGuiDrawC, ReleaseDeleter> gui_;
  RenderBufferC* target_ = nullptr;
};

}  // namespace scenes_test
