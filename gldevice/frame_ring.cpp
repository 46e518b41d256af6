#include "gldevice/frame_ring.h"

#include "animation/device/render_buffer.h"
#include "gldevice/opengl_buffer.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_viewport.h"
#include "platform/opengl_functions.h"

FrameRingC::FrameRingC() = default;

FrameRingC::~FrameRingC() { release(); }

void FrameRingC::release() {
  if (drawing_) {
    end_frame();
  }
  if (!buffers_.empty() && device_ != nullptr) {
    device_->make_context_current();
  }
  buffers_.clear();
  pending_.clear();
  device_ = nullptr;
  next_ = 0;
}

bool FrameRingC::begin_frame(OpenGLDeviceC& device) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  device.get_drawable_size(width, height);
  if (drawing_ || width <= 0 || height <= 0 || !device.make_context_current()) {
    return false;
  }
  if (buffers_.empty()) {
    device_ = &device;
    width_ = width;
    height_ = height;
    for (std::size_t i = 0; i < kBufferCount; ++i) {
      ModulePtr<RenderBufferC> buffer(device.create_buffer());
      if (buffer == nullptr || !buffer->init(0, width, height)) {
        buffers_.clear();
        return false;
      }
      buffers_.push_back(std::move(buffer));
    }
  }
  if (&device != device_ || width != width_ || height != height_ ||
      pending_.size() == buffers_.size()) {
    return false;
  }
  // The frame is laid out as in the window: the buffer's viewport takes the window's
  // layout, reference layout and vertical scale (the buffer has the window's size).
  auto* window_view = dynamic_cast<OpenGLViewportC*>(device.query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  RenderBufferC* buffer = buffers_[next_].get();
  auto* view = dynamic_cast<OpenGLViewportC*>(buffer->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)));
  if (window_view == nullptr || view == nullptr) {
    return false;
  }
  view->set_viewport(window_view->get_x(), window_view->get_y(), window_view->get_width(),
                     window_view->get_height());
  view->set_reference_layout(window_view->get_reference_layout());
  view->set_layout(window_view->get_layout());
  view->set_vertical_scale(window_view->get_vertical_scale());
  device.set_render_target(buffer);
  drawing_ = true;
  return true;
}

void FrameRingC::end_frame() {
  if (!drawing_) {
    return;
  }
  drawing_ = false;
  // present() flushed the buffer: its frame is with the renderer, which goes on with
  // it while the next frame is prepared.
  device_->set_render_target(nullptr);
  pending_.push_back(next_);
  next_ = (next_ + 1) % buffers_.size();
}

bool FrameRingC::take(std::vector<std::uint8_t>& bytes) {
  if (pending_.empty() || device_ == nullptr || !device_->make_context_current()) {
    return false;
  }
  const std::size_t index = pending_.front();
  pending_.pop_front();
  auto* buffer = dynamic_cast<OpenGLBufferC*>(buffers_[index].get());
  if (buffer == nullptr) {
    return false;
  }
  bytes.resize(static_cast<std::size_t>(width_) * height_ * 4);
  while (glGetError() != GL_NO_ERROR) {
  }
  GLint read_framebuffer = 0;
  GLint read_buffer = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read_framebuffer);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, buffer->get_framebuffer());
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glReadBuffer(GL_COLOR_ATTACHMENT0);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  // Into memory at once: the frame was finished by the renderer frames ago, so the read
  // is one copy, not a wait.
  glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, bytes.data());
  glPopClientAttrib();
  glReadBuffer(static_cast<GLenum>(read_buffer));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(read_framebuffer));
  return glGetError() == GL_NO_ERROR;
}
