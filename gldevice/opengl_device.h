// The built-in graphics device (class (0, 10000), "OpenGL Device Driver"): an SDL2
// window with an OpenGL compatibility context (RGBA8, depth 24, stencil 8, double
// buffered) whose contexts share objects with the other devices of its
// OpenGLDeviceGroupC, or the same under SDL's offscreen driver when the group is
// offscreen. The player drives frames through GraphicsDeviceC and hands every
// SDL event to dispatch_event, which does what the window's own message handling did
// (Escape and closing post the quit event; resizing letterboxes the layout). When its
// group asks for samples, the window's frame is drawn into a multisampled framebuffer
// of the window's size and resolved into the back buffer before it is read or shown;
// the window's pixel format stays the same either way.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/device/graphics_device.h"
#include "animation/math/box2.h"
#include "gldevice/display_mode.h"
#include "gldevice/opengl_device_group.h"

class FrameImageC;
class OpenGLBufferC;
class OpenGLGuiDrawC;
class OpenGLViewportC;
struct SDL_Window;
union SDL_Event;

inline constexpr char kOpenGLDeviceTitleFormat[] = "Korvalin Player %d";

// Reads the current context's window (its back buffer) as BGRA rows, bottom-up and
// tightly packed, into target: memory, or with a pixel-pack buffer bound, an offset in
// it. The read framebuffer, read buffer and pixel-store settings are left as they were.
void read_window_bgra(std::int32_t width, std::int32_t height, void* target);

class OpenGLDeviceC : public GraphicsDeviceC {
 public:
  OpenGLDeviceC();

  ModuleObjectC* create() override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  DeviceObjectC* query_interface(const SuperClassIdC& id) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  // Types 1 and 4 (children of an editing host) do not exist here: they return false.
  bool init_device(void* instance, void* parent, u32 control_id, u32 window_type,
                   std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                   DocumentAccessC* access) override;
  void release_device() override;
  void present() override;
  void activate() override;
  // The SDL_Window.
  void* get_hwnd() override;
  bool show_info() override;
  bool set_fullscreen(std::int32_t width, std::int32_t height,
                      std::int32_t bits_per_pixel) override;
  bool set_windowed() override;
  void clear_device(u32 flags, const ColorC& colour, float depth,
                    std::int32_t stencil) override;
  void begin_scene() override;
  void end_scene() override;
  void push_state() override;
  void pop_state() override;
  void set_size(std::int32_t x, std::int32_t y, std::int32_t width,
                std::int32_t height) override;
  RenderBufferC* create_buffer() override;
  RenderBufferC* set_render_target(RenderBufferC* buffer) override;
  // The drawing surface (the SDL_Window) and the SDL_GLContext.
  virtual void* get_dc();
  virtual void* get_glrc();

  // Handles an event of this device's window; false when it is not one.
  bool handle_event(const SDL_Event& event);
  // Finds the device whose window the event is for and lets it handle the event.
  static bool dispatch_event(const SDL_Event& event);

  // Reads the back buffer (call after end_scene, before present).
  bool capture_frame(FrameImageC& frame);
  // Waits until every frame handed to OpenGL is drawn. An offscreen surface never
  // waits at present, so a loop that draws flat out queues frames (seconds of them on a
  // busy machine) and what it shows lags its clock; an interactive loop calls this after
  // present so the frame it drew is the one seen.
  void wait_for_frames();
  // The size of the drawable in pixels as the window system has it (0, 0 without a
  // window); not SDL's figure, which is what SDL asked for.
  void get_drawable_size(std::int32_t& width, std::int32_t& height) const;
  std::uint32_t get_window_id() const;
  u32 get_window_type() const { return window_type_; }
  // The samples a pixel has that the group asks for (0: one): offscreen buffers take it.
  std::int32_t get_samples() const { return group_ ? group_->get_samples() : 0; }
  // The samples of the frame being drawn (0: the window's own single sample).
  std::int32_t get_frame_samples() const { return frame_samples_; }
  // Resolves the multisampled frame into the back buffer when it was drawn into since;
  // capture_frame and present do it themselves. Nothing without samples.
  void resolve_frame();
  bool is_display_mode_changed() const { return display_mode_changed_; }
  DocumentAccessC* get_document_access() const { return access_; }
  OpenGLViewportC* get_viewport() const { return viewport_.get(); }
  OpenGLGuiDrawC* get_gui_draw() const { return gui_draw_.get(); }
  RenderBufferC* get_render_target() const { return render_target_; }
  // Makes this device's context current (if it has one) and says whether it did.
  bool make_context_current();

  // The devices this one shares objects and title numbers with. Set before
  // init_device (a started device is released first); a device that was given none
  // starts a group of its own.
  void set_device_group(std::shared_ptr<OpenGLDeviceGroupC> group);
  OpenGLDeviceGroupC& get_device_group();

  // Buffers register so their OpenGL objects go before the context does.
  void attach_buffer(OpenGLBufferC* buffer);
  void detach_buffer(OpenGLBufferC* buffer);

  // The display modes of the window's display (or the primary one) and the desktop's depth.
  std::vector<DisplayModeC> list_display_modes() const;
  std::int32_t get_desktop_depth() const;
  DisplayModeC get_desktop_mode() const;

 protected:
  ~OpenGLDeviceC() override;

 private:
  bool create_window(const char* title, std::int32_t width, std::int32_t height,
                     std::uint32_t flags);
  bool create_context();
  void destroy_window();
  bool enter_fullscreen(std::int32_t width, std::int32_t height, std::int32_t bits_per_pixel,
                        bool exact_record);
  // Full screen over the desktop as it is, its mode unchanged.
  bool cover_desktop();
  void post_quit();

  std::shared_ptr<OpenGLDeviceGroupC> group_;
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  u32 window_type_ = 0;
  u32 saved_window_type_ = 0;
  std::int32_t saved_x_ = 0;
  std::int32_t saved_y_ = 0;
  std::int32_t saved_width_ = 0;
  std::int32_t saved_height_ = 0;
  Box2C saved_layout_;
  bool display_mode_changed_ = false;
  // The multisampled frame drawn in the window's place; binds it (made or remade at
  // the viewport's size) and returns it, or 0 for the window's own framebuffer.
  std::uint32_t bind_frame();
  void release_frame();
  std::uint32_t frame_framebuffer_ = 0;
  std::uint32_t frame_colour_ = 0;
  std::uint32_t frame_depth_stencil_ = 0;
  std::int32_t frame_width_ = 0;
  std::int32_t frame_height_ = 0;
  std::int32_t frame_samples_ = 0;
  bool frame_unresolved_ = false;  // drawn into since the last resolve
  ModulePtr<OpenGLViewportC> viewport_;
  ModulePtr<OpenGLGuiDrawC> gui_draw_;
  DocumentAccessC* access_ = nullptr;
  RenderBufferC* render_target_ = nullptr;
  std::vector<OpenGLBufferC*> buffers_;
};

// True for the quit event a device window posts (Escape or closing).
bool is_device_quit_event(const SDL_Event& event);
