// Shared by the device tests: headless drivers, a device window on a 640 x 480
// reference layout, and pixel reads in OpenGL's bottom-up coordinates.
#pragma once

#include <SDL.h>
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "gldevice/frame_image.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_viewport.h"

namespace gltest {

using Rgba = std::array<std::uint8_t, 4>;

// Keeps a driver chosen from outside (SDL_VIDEODRIVER=x11 under Xvfb); otherwise
// renders offscreen and plays into the dummy audio driver.
inline void use_headless_drivers() {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("XDG_RUNTIME_DIR", KORV_BIN_DIR "/..", 0);
}

inline const Box2C kReferenceLayout(Vector2C(0.0f, 0.0f), Vector2C(640.0f, 480.0f));

// A windowed device over the reference layout, as the player starts it, in the
// fixture's device group.
class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { use_headless_drivers(); }

  OpenGLDeviceC* open_window(std::int32_t width, std::int32_t height,
                             const Box2C& layout = kReferenceLayout) {
    device_.reset(new OpenGLDeviceC());
    device_->set_device_group(group_);
    device_->get_viewport()->set_layout(layout);
    device_->get_viewport()->set_reference_layout(layout);
    if (!device_->init_device(nullptr, nullptr, 123, DEVICE_WINDOW_TOP_LEVEL, width, height, 0,
                              nullptr)) {
      ADD_FAILURE() << "init_device failed: " << SDL_GetError();
      return nullptr;
    }
    return device_.get();
  }

  // Opens the frame the way the player does, clearing to colour.
  void begin_frame(const ColorC& colour) {
    device_->activate();
    device_->begin_scene();
    device_->clear_device(15, colour, 1.0f, 0);
    device_->push_state();
  }

  void end_frame() {
    device_->pop_state();
    device_->end_scene();
  }

  // The back buffer, read before any swap.
  FrameImageC capture() {
    FrameImageC frame;
    EXPECT_TRUE(device_->capture_frame(frame));
    return frame;
  }

  std::shared_ptr<OpenGLDeviceGroupC> group_ = std::make_shared<OpenGLDeviceGroupC>();
  ModulePtr<OpenGLDeviceC> device_;
};

// x from the left, y from the bottom, as OpenGL counts.
inline Rgba pixel_at(const FrameImageC& frame, int x, int y) {
  const std::uint8_t* p = frame.pixel(x, frame.height - 1 - y);
  return {p[0], p[1], p[2], p[3]};
}

inline Rgba rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return {r, g, b, 255}; }

// Pixels of the frame that differ from colour.
inline int count_not(const FrameImageC& frame, const Rgba& colour) {
  int count = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const Rgba p = pixel_at(frame, x, y);
      if (p[0] != colour[0] || p[1] != colour[1] || p[2] != colour[2]) {
        ++count;
      }
    }
  }
  return count;
}

inline std::string describe(const Rgba& p) {
  return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) +
         ", " + std::to_string(p[3]) + ")";
}

}  // namespace gltest
