// The graphics device as the engine and effects see it: a window with an OpenGL
// context that the player drives frame by frame (activate, begin_scene, clear_device,
// push_state ... pop_state, end_scene, present), and the source of the viewport
// (query_interface(SUPERCLASS_VIEWPORT)), the GUI drawing interface
// (query_interface(SUPERCLASS_GUI_DRAW)) and offscreen render buffers (create_buffer).
#pragma once

#include <cstdint>

#include "animation/device/device_object.h"

class ColorC;
class DocumentAccessC;
class RenderBufferC;

// Window types of init_device.
inline constexpr u32 DEVICE_WINDOW_CHILD = 1;         // child of an editing host, input forwarded
inline constexpr u32 DEVICE_WINDOW_TOP_LEVEL = 2;     // captioned window, letterboxed
inline constexpr u32 DEVICE_WINDOW_FULL_SCREEN = 3;   // full screen with a display-mode change
inline constexpr u32 DEVICE_WINDOW_HOSTED = 4;        // child window handled like a top-level one

// Flags of clear_device; the player passes 15.
inline constexpr u32 DEVICE_CLEAR_COLOUR = 1;
inline constexpr u32 DEVICE_CLEAR_DEPTH = 2;
inline constexpr u32 DEVICE_CLEAR_STENCIL = 4;

// Posted by a device window on Escape or close; the player's frame loop ends on it.
inline constexpr u32 DEVICE_QUIT_MESSAGE = 0x806E;

// The class of the host's OpenGL device driver: a class that draws with OpenGL lists it
// among its needed devices and finds the device with DeviceListC::find_device_by_class.
inline const ClassIdentifierC kOpenGLDeviceClassId{0, 10000};

class GraphicsDeviceC : public DeviceObjectC {
 public:
  SuperClassIdC get_super_class_id() override { return SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE); }
  bool is_device() override { return true; }

  // instance and parent are platform handles (null on this platform); width and
  // height are the client size (window) or the wanted resolution (full screen);
  // bits_per_pixel 0 takes the desktop's depth. The access object is kept, not owned.
  virtual bool init_device(void* instance, void* parent, u32 control_id, u32 window_type,
                           std::int32_t width, std::int32_t height,
                           std::int32_t bits_per_pixel, DocumentAccessC* access) = 0;
  virtual void release_device() = 0;
  virtual void present() = 0;
  virtual void activate() = 0;
  virtual void* get_hwnd() = 0;
  virtual bool show_info() = 0;
  virtual bool set_fullscreen(std::int32_t width, std::int32_t height,
                              std::int32_t bits_per_pixel) = 0;
  virtual bool set_windowed() = 0;
  // Clears the whole surface even while a scissor rectangle is active.
  virtual void clear_device(u32 flags, const ColorC& colour, float depth,
                            std::int32_t stencil) = 0;
  virtual void begin_scene() = 0;
  virtual void end_scene() = 0;
  virtual void push_state() = 0;
  virtual void pop_state() = 0;
  virtual void set_size(std::int32_t x, std::int32_t y, std::int32_t width,
                        std::int32_t height) = 0;
  // A new buffer bound to this device; the caller owns it and ends it with release().
  virtual RenderBufferC* create_buffer() = 0;
  // Draws into buffer from now on (null: into the window again); returns the previous target.
  virtual RenderBufferC* set_render_target(RenderBufferC* buffer) = 0;

 protected:
  ~GraphicsDeviceC() override = default;
};
