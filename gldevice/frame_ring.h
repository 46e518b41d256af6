// Drawing a device's frames into a ring of framebuffers of their own, so that reading
// one back never waits for the frames drawn after it: korv render --video draws frame k
// into buffer k mod N and reads it once the next N - 1 frames were handed to the
// renderer. The bytes are BGRA with OpenGL's rows, bottom-up, as FrameReadbackC gives.
#pragma once

#include <cstdint>
#include <deque>
#include "animation/object/module_object.h"
#include <vector>

class OpenGLDeviceC;
class RenderBufferC;

class FrameRingC {
 public:
  FrameRingC();
  FrameRingC(const FrameRingC&) = delete;
  FrameRingC& operator=(const FrameRingC&) = delete;
  // Calls release(): the device must still be there.
  ~FrameRingC();

  // Makes the next buffer of the ring the device's target for one frame (call before
  // the frame is drawn; the first call makes the buffers at the drawable's size). False
  // when the device has no drawable, its size changed since the first frame, every
  // buffer holds a frame not taken yet, or a buffer cannot be made.
  bool begin_frame(OpenGLDeviceC& device);
  // Ends the frame begun (after it was presented): the window is the target again.
  void end_frame();
  // Frames drawn and not yet taken.
  std::size_t pending() const { return pending_.size(); }
  // Frames that may wait before the oldest must be taken for the next to be drawn.
  std::size_t capacity() const { return kBufferCount; }
  // The oldest drawn frame's width x height x 4 bytes into bytes. False when none is
  // pending or the read fails.
  bool take(std::vector<std::uint8_t>& bytes);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

  // Deletes the buffers and forgets frames not taken; call it before the device goes.
  void release();

 private:
  // Three: frame k is read while k + 1 and k + 2 are being rasterised.
  static constexpr std::size_t kBufferCount = 3;
  OpenGLDeviceC* device_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<ModulePtr<RenderBufferC>> buffers_;
  std::size_t next_ = 0;
  std::deque<std::size_t> pending_;  // indexes into buffers_, oldest first
  bool drawing_ = false;
};
