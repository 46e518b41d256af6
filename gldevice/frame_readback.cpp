/*
 * Copies a device's back buffer into pixel buffer objects and hands the bytes out later, in the
 * order the copies were started. start() makes the buffers on its first call, queues a copy and
 * notes the buffer's index in pending_; take() removes the oldest index and maps that buffer,
 * which frees it for reuse. With both buffers pending, start() returns false until take() has run.
 */
#include "gldevice/frame_readback.h"

#include <cstring>

#include "gldevice/opengl_device.h"
#include "platform/opengl_functions.h"

namespace {

// Two frames in flight overlap the read of one with the drawing of the next.
constexpr std::size_t kBufferCount = 2;

}  // namespace

FrameReadbackC::~FrameReadbackC() { release(); }

// Buffer names mean something only in their own context, so it is made current before the delete
// and device_ is cleared last.
void FrameReadbackC::release() {
  if (!buffers_.empty() && device_ != nullptr && device_->make_context_current()) {
    glDeleteBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
  }
  buffers_.clear();
  pending_.clear();
  device_ = nullptr;
  next_ = 0;
}

bool FrameReadbackC::start(OpenGLDeviceC& device) {
  std::int32_t width = 0;
  std::int32_t height = 0;
  device.get_drawable_size(width, height);
  if (width <= 0 || height <= 0 || !device.make_context_current()) {
    return false;
  }
  device.resolve_frame();
  // Size and device are fixed here until release(): a later call with another size fails below. A
  // 1920 x 1080 frame takes 8294400 bytes per buffer.
  if (buffers_.empty()) {
    device_ = &device;
    width_ = width;
    height_ = height;
    buffers_.assign(kBufferCount, 0);
    glGenBuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
    const auto bytes = static_cast<GLsizeiptr>(width) * height * 4;
    for (const std::uint32_t buffer : buffers_) {
      glBindBuffer(GL_PIXEL_PACK_BUFFER, buffer);
      glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  }
  if (&device != device_ || width != width_ || height != height_ ||
      pending_.size() == buffers_.size()) {
    return false;
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next_]);
  // The window's own order: a plain copy for the driver, into the buffer, not memory.
  read_window_bgra(width, height, nullptr);
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  pending_.push_back(next_);
  next_ = (next_ + 1) % buffers_.size();
  return glGetError() == GL_NO_ERROR;
}

bool FrameReadbackC::take(std::vector<std::uint8_t>& bytes) {
  if (pending_.empty() || device_ == nullptr || !device_->make_context_current()) {
    return false;
  }
  // The index leaves the queue before the mapping, so a frame that cannot be mapped is dropped,
  // not retried.
  const std::size_t index = pending_.front();
  pending_.pop_front();
  const std::size_t size = static_cast<std::size_t>(width_) * height_ * 4;
  glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[index]);
  // Mapping for reading waits until the driver has finished the copy into this buffer.
  const void* mapped = glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0,
                                        static_cast<GLsizeiptr>(size), GL_MAP_READ_BIT);
  const bool mapped_ok = mapped != nullptr;
  if (mapped_ok) {
    bytes.resize(size);
    std::memcpy(bytes.data(), mapped, size);
    glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
  }
  glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
  return mapped_ok;
}
