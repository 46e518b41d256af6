// An offscreen drawing surface of a graphics device: made by create_buffer, selected
// with set_render_target, finished by the device's present, then drawn as a texture
// with bind_texture. get_state_value() is 1 while the buffer is not ready to draw into.
#pragma once

#include <cstdint>

#include "animation/device/device_object.h"

class GraphicsDeviceC;

// Flags of init: keep a texture copy of the picture.
inline constexpr std::int32_t RENDER_BUFFER_TEXTURE = 1;

// Kinds of read_pixels, each width x height values read bottom-up.
inline constexpr std::int32_t READ_PIXELS_RGB = 1;      // 3 bytes a pixel
inline constexpr std::int32_t READ_PIXELS_RGBA = 2;     // 4 bytes a pixel
inline constexpr std::int32_t READ_PIXELS_ALPHA = 3;    // 1 byte a pixel
inline constexpr std::int32_t READ_PIXELS_DEPTH = 4;    // 1 float a pixel
inline constexpr std::int32_t READ_PIXELS_STENCIL = 5;  // 1 byte a pixel

class RenderBufferC : public DeviceObjectC {
 public:
  SuperClassIdC get_super_class_id() override {
    return SuperClassIdC(SUPERCLASS_RENDER_BUFFER);
  }
  bool is_device() override { return false; }

  virtual void set_device(GraphicsDeviceC* device) = 0;
  virtual bool init(std::int32_t flags, std::int32_t width, std::int32_t height) = 0;
  virtual void flush() = 0;
  // Binds the picture as the 2D texture for a device of the buffer's own kind; the
  // caller enables texturing. The second argument belongs to the image modules.
  virtual void bind_texture(DeviceObjectC* device, std::int32_t extra) = 0;
  // Reads the buffer into destination, which holds width x height values of kind.
  virtual void read_pixels(std::int32_t kind, void* destination) = 0;
  // Makes the buffer's surface current and applies its viewport; false without one.
  virtual bool begin_draw() = 0;

 protected:
  ~RenderBufferC() override = default;
};
