// The OpenGL render buffer (class (0, 10003), "OpenGLBuffer"): a framebuffer object
// in its device's context, with an RGBA8 colour texture (flags 1) or colour
// renderbuffer (flags 0) and a depth 24 / stencil 8 renderbuffer. Without
// multisampling drawing goes straight into the texture, so flush only finishes the
// commands; when the device multisamples, drawing goes into a multisampled framebuffer
// of the same size that flush, bind_texture and read_pixels resolve into it first. A
// buffer is never lost; it is not ready (state value 1) until init succeeds.
#pragma once

#include <cstdint>

#include "animation/device/render_buffer.h"

class OpenGLDeviceC;
class OpenGLViewportC;

class OpenGLBufferC : public RenderBufferC {
 public:
  explicit OpenGLBufferC(GraphicsDeviceC* device = nullptr);

  ModuleObjectC* create() override;
  ClassIdentifierC get_class_id() override;
  const char* get_class_name() override;
  DeviceObjectC* query_interface(const SuperClassIdC& id) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  void set_device(GraphicsDeviceC* device) override;
  // False for a device that is not the OpenGL device or has no window, a size of 0,
  // a negative size or one above the driver's limits, or an incomplete framebuffer.
  bool init(std::int32_t flags, std::int32_t width, std::int32_t height) override;
  void flush() override;
  void bind_texture(DeviceObjectC* device, std::int32_t extra) override;
  void read_pixels(std::int32_t kind, void* destination) override;
  bool begin_draw() override;

  // Deletes the framebuffer and its attachments; the buffer is not ready afterwards.
  void release_buffer();
  // The device is going away with its context; its objects went with it.
  void forget_device();

  std::uint32_t get_texture() const { return texture_; }
  std::uint32_t get_framebuffer() const { return framebuffer_; }
  std::int32_t get_flags() const { return flags_; }
  // The multisampled framebuffer drawn into (0 without multisampling) and its samples.
  std::uint32_t get_multisample_framebuffer() const { return multisample_framebuffer_; }
  std::int32_t get_samples() const { return samples_; }
  OpenGLViewportC* get_viewport() const { return viewport_.get(); }

 protected:
  ~OpenGLBufferC() override;

 private:
  OpenGLDeviceC* opengl_device() const;
  // The multisampled framebuffer with samples of colour, depth and stencil; false
  // (nothing kept) when the driver refuses it.
  bool make_multisampled(std::int32_t samples, std::int32_t width, std::int32_t height);
  // Resolves what was drawn since begin_draw into the single-sampled framebuffer.
  void resolve();

  GraphicsDeviceC* device_ = nullptr;
  ModulePtr<OpenGLViewportC> viewport_;
  std::uint32_t framebuffer_ = 0;
  std::uint32_t colour_renderbuffer_ = 0;
  std::uint32_t depth_stencil_ = 0;
  std::uint32_t texture_ = 0;
  std::int32_t flags_ = 0;
  std::uint32_t multisample_framebuffer_ = 0;
  std::uint32_t multisample_colour_ = 0;
  std::uint32_t multisample_depth_stencil_ = 0;
  std::int32_t samples_ = 0;
  bool unresolved_ = false;  // drawn into since the last resolve
};
