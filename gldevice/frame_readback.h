// Reading a device's frames back without waiting for them: each frame's back buffer is
// copied into one of a few pixel buffer objects when it is drawn, and its bytes are
// taken only a frame later, while the next one is being drawn. korv render --video
// reads its frames this way; the bytes are BGRA with OpenGL's rows, bottom-up, as the
// window holds them (the video encoder flips and converts them itself).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

class OpenGLDeviceC;

class FrameReadbackC {
 public:
  FrameReadbackC() = default;
  FrameReadbackC(const FrameReadbackC&) = delete;
  FrameReadbackC& operator=(const FrameReadbackC&) = delete;
  // Calls release(): the device must still be there.
  ~FrameReadbackC();

  // Starts reading the back buffer of device (call after end_scene, before present).
  // False when the device has no drawable or the frame size changed since the first.
  bool start(OpenGLDeviceC& device);
  // Frames started and not yet taken.
  std::size_t pending() const { return pending_.size(); }
  // The oldest started frame's width x height x 4 bytes into bytes, waiting for it if
  // need be. False when none is pending or the buffer cannot be mapped.
  bool take(std::vector<std::uint8_t>& bytes);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }

  // Deletes the pixel buffers and forgets frames not taken; call it before the device
  // goes, with its context.
  void release();

 private:
  OpenGLDeviceC* device_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint32_t> buffers_;  // pixel buffer objects, used round robin
  std::size_t next_ = 0;
  std::deque<std::size_t> pending_;  // indexes into buffers_, oldest first
};
