// The ring of framebuffers korv render --video draws into: each frame comes back whole
// and in its own colours, in the order drawn, though read only after later frames were
// drawn into the other buffers; a full ring, a frame begun twice or nothing to take is
// refused instead of overwriting a frame.
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "gldevice/frame_ring.h"
#include "tests/support/gl_test_support.h"

namespace {

class FrameRingTest : public gltest::DeviceTest {
 protected:
  // One frame into the ring, cleared to colour as the player clears, then presented.
  bool draw(FrameRingC& ring, const ColorC& colour) {
    if (!ring.begin_frame(*device_)) {
      return false;
    }
    begin_frame(colour);
    end_frame();
    device_->present();
    ring.end_frame();
    return true;
  }
};

struct ShadeC {
  ColorC colour;
  std::uint8_t b, g, r;  // the bytes read back, BGRA
};

const ShadeC kShades[] = {
    {ColorC(1.0f, 0.0f, 0.0f, 1.0f), 0, 0, 255},     {ColorC(0.0f, 1.0f, 0.0f, 1.0f), 0, 255, 0},
    {ColorC(0.0f, 0.0f, 1.0f, 1.0f), 255, 0, 0},     {ColorC(1.0f, 1.0f, 0.0f, 1.0f), 0, 255, 255},
    {ColorC(0.0f, 1.0f, 1.0f, 1.0f), 255, 255, 0},   {ColorC(1.0f, 0.0f, 1.0f, 1.0f), 255, 0, 255},
    {ColorC(1.0f, 1.0f, 1.0f, 1.0f), 255, 255, 255},
};

// Every pixel of bytes is shade (BGRA); the count of those that are not.
int pixels_not(const std::vector<std::uint8_t>& bytes, const ShadeC& shade) {
  int wrong = 0;
  for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) {
    wrong += bytes[i] != shade.b || bytes[i + 1] != shade.g || bytes[i + 2] != shade.r;
  }
  return wrong;
}

TEST_F(FrameRingTest, FramesComeBackInOrderAfterLaterOnesWereDrawn) {
  ASSERT_NE(open_window(96, 64), nullptr);
  FrameRingC ring;
  std::vector<std::uint8_t> bytes;
  std::size_t taken = 0;
  const std::size_t count = sizeof kShades / sizeof kShades[0];
  for (std::size_t k = 0; k < count; ++k) {
    ASSERT_TRUE(draw(ring, kShades[k].colour)) << "frame " << k;
    if (ring.pending() == ring.capacity()) {
      ASSERT_TRUE(ring.take(bytes));
      ASSERT_EQ(bytes.size(), 96u * 64u * 4u);
      EXPECT_EQ(pixels_not(bytes, kShades[taken]), 0) << "frame " << taken;
      ++taken;
    }
  }
  while (ring.pending() > 0) {
    ASSERT_TRUE(ring.take(bytes));
    EXPECT_EQ(pixels_not(bytes, kShades[taken]), 0) << "frame " << taken;
    ++taken;
  }
  EXPECT_EQ(taken, count);
  EXPECT_EQ(ring.width(), 96);
  EXPECT_EQ(ring.height(), 64);
  // The window itself was never drawn into: frames went to the ring only.
  begin_frame(ColorC(0.0f, 0.0f, 0.0f, 1.0f));
  end_frame();
  EXPECT_EQ(gltest::count_not(capture(), gltest::rgb(0, 0, 0)), 0);
  ring.release();
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(FrameRingTest, RefusesWhatWouldLoseAFrame) {
  ASSERT_NE(open_window(32, 32), nullptr);
  FrameRingC ring;
  std::vector<std::uint8_t> bytes;
  EXPECT_FALSE(ring.take(bytes));
  ASSERT_TRUE(ring.begin_frame(*device_));
  EXPECT_FALSE(ring.begin_frame(*device_));
  begin_frame(kShades[0].colour);
  end_frame();
  device_->present();
  ring.end_frame();
  while (ring.pending() < ring.capacity()) {
    ASSERT_TRUE(draw(ring, kShades[0].colour));
  }
  // Full: the oldest must be taken before another frame is drawn.
  EXPECT_FALSE(ring.begin_frame(*device_));
  ASSERT_TRUE(ring.take(bytes));
  EXPECT_EQ(pixels_not(bytes, kShades[0]), 0);
  EXPECT_TRUE(draw(ring, kShades[1].colour));
}

}  // namespace
