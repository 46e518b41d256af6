// Smooth edges: with samples asked of the device group, a slanted edge drawn into the
// window, into an offscreen buffer's texture or into its renderbuffer has pixels
// between the two colours, resolved before the texture is used; without, it has none.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gldevice/opengl_buffer.h"
#include "platform/opengl_functions.h"
#include "tests/support/gl_test_support.h"

namespace {

constexpr int kSide = 64;

// White above the line from (0, 8) to (64, 56) (x from the left, y from the bottom),
// black below: a slope of 3/4, so its edge crosses pixels at every fraction.
void draw_slanted_edge(const Box2C& layout, OpenGLViewportC& viewport) {
  viewport.set_pixel_ortho(layout, -1.0f, 1.0f);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_TRIANGLES);
  glVertex2f(0.0f, 8.0f);
  glVertex2f(64.0f, 56.0f);
  glVertex2f(0.0f, 64.0f);
  glEnd();
}

// Pixels of neither colour: grey between black and white.
int count_between(const std::uint8_t* rgba, std::size_t pixels) {
  int count = 0;
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t value = rgba[i * 4];
    count += value != 0 && value != 255 ? 1 : 0;
  }
  return count;
}

enum class TargetC { window, texture_buffer, renderbuffer_buffer, texture_drawn_back };

struct CaseC {
  const char* name;
  TargetC target;
  std::int32_t samples;
  bool smooth;  // the edge has grey pixels
};

class Multisample : public gltest::DeviceTest {
 protected:
  // The edge drawn where the case says, as RGBA bytes of kSide x kSide pixels.
  std::vector<std::uint8_t> draw(const CaseC& test) {
    // A player sets its samples once, before its devices start: a group of its own.
    device_.reset();
    group_ = std::make_shared<OpenGLDeviceGroupC>();
    group_->set_samples(test.samples);
    const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(kSide, kSide));
    if (open_window(kSide, kSide, layout) == nullptr) {
      return {};
    }
    std::vector<std::uint8_t> pixels(kSide * kSide * 4);
    if (test.target == TargetC::window) {
      begin_frame(ColorC(0.0f, 0.0f, 0.0f, 1.0f));
      draw_slanted_edge(layout, *device_->get_viewport());
      end_frame();
      const FrameImageC frame = capture();
      device_->present();
      return frame.rgba;
    }
    const std::int32_t flags = test.target == TargetC::renderbuffer_buffer
                                   ? 0  // a colour renderbuffer
                                   : RENDER_BUFFER_TEXTURE;
    ModulePtr<OpenGLBufferC> buffer(static_cast<OpenGLBufferC*>(device_->create_buffer()));
    EXPECT_TRUE(buffer->init(flags, kSide, kSide));
    EXPECT_EQ(buffer->get_multisample_framebuffer() != 0, test.smooth);
    buffer->get_viewport()->set_layout(layout);
    buffer->get_viewport()->set_reference_layout(layout);
    RenderBufferC* previous = device_->set_render_target(buffer.get());
    device_->begin_scene();
    device_->clear_device(15, ColorC(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    draw_slanted_edge(layout, *buffer->get_viewport());
    device_->end_scene();
    device_->present();  // the buffer's flush: the resolve
    device_->set_render_target(previous);
    if (test.target != TargetC::texture_drawn_back) {
      buffer->read_pixels(READ_PIXELS_RGBA, pixels.data());
      return pixels;
    }
    // The texture drawn over the whole window, texel for pixel: what the window shows
    // is what the resolve left in the texture (an upright quad adds no grey of its own).
    begin_frame(ColorC(0.0f, 0.0f, 0.0f, 1.0f));
    device_->get_viewport()->set_pixel_ortho(layout, -1.0f, 1.0f);
    buffer->bind_texture(device_.get(), 0);
    glEnable(GL_TEXTURE_2D);
    glColor3f(1.0f, 1.0f, 1.0f);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(kSide, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(kSide, kSide);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, kSide);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    end_frame();
    const FrameImageC frame = capture();
    device_->present();
    return frame.rgba;
  }
};

TEST_F(Multisample, SlantedEdgeIsSmoothOnlyWithSamples) {
  const CaseC cases[] = {
      {"window, one sample", TargetC::window, 0, false},
      {"window, 4 samples", TargetC::window, 4, true},
      {"texture buffer, one sample", TargetC::texture_buffer, 0, false},
      {"texture buffer, 4 samples", TargetC::texture_buffer, 4, true},
      {"renderbuffer buffer, 4 samples", TargetC::renderbuffer_buffer, 4, true},
      {"texture drawn back, one sample", TargetC::texture_drawn_back, 0, false},
      {"texture drawn back, 4 samples", TargetC::texture_drawn_back, 4, true},
  };
  for (const CaseC& test : cases) {
    SCOPED_TRACE(test.name);
    const std::vector<std::uint8_t> pixels = draw(test);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(kSide * kSide * 4));
    const int between = count_between(pixels.data(), kSide * kSide);
    if (test.smooth) {
      // The edge crosses about 64 columns; most of them get a grey pixel.
      EXPECT_GE(between, 40);
    } else {
      EXPECT_EQ(between, 0);
    }
    // Either way the two sides keep their colours: white at the top left, black at
    // the bottom right. A capture's rows run top-down, a buffer's read bottom-up.
    const bool top_down =
        test.target == TargetC::window || test.target == TargetC::texture_drawn_back;
    auto red_at = [&](int x, int y_from_bottom) {
      const int row = top_down ? kSide - 1 - y_from_bottom : y_from_bottom;
      return static_cast<int>(pixels[(static_cast<std::size_t>(row) * kSide + x) * 4]);
    };
    EXPECT_EQ(red_at(4, kSide - 4), 255);
    EXPECT_EQ(red_at(kSide - 4, 4), 0);
  }
}

TEST_F(Multisample, FrameIsMultisampledWhileTheWindowKeepsItsPixelFormat) {
  group_->set_samples(4);
  ASSERT_NE(open_window(kSide, kSide), nullptr);
  device_->activate();
  EXPECT_EQ(device_->get_frame_samples(), 4);
  GLint window_samples = -1;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glGetIntegerv(GL_SAMPLES, &window_samples);
  EXPECT_EQ(window_samples, 0) << "the window itself keeps one sample a pixel";
  device_->activate();
  GLint bound = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
  EXPECT_NE(bound, 0) << "drawing goes into the multisampled frame";
  // What is drawn reaches the back buffer at the resolve, to its far corner.
  begin_frame(ColorC(0.0f, 1.0f, 0.0f, 1.0f));
  end_frame();
  device_->resolve_frame();
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  std::uint8_t corner[4] = {};
  glReadPixels(kSide - 1, kSide - 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
  EXPECT_EQ(corner[1], 255);
  group_->set_samples(0);
  ASSERT_NE(open_window(kSide, kSide), nullptr);
  device_->activate();
  EXPECT_EQ(device_->get_frame_samples(), 0);
}

}  // namespace

namespace {

// A buffer made in the middle of a frame (as a nested scene makes its buffer the first
// time it draws) leaves the rest of the frame drawn where the frame goes.
TEST_F(Multisample, BufferMadeDuringAFrameKeepsTheFrameWhole) {
  for (const std::int32_t samples : {0, 4}) {
    SCOPED_TRACE(samples);
    device_.reset();
    group_ = std::make_shared<OpenGLDeviceGroupC>();
    group_->set_samples(samples);
    const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(kSide, kSide));
    ASSERT_NE(open_window(kSide, kSide, layout), nullptr);
    begin_frame(ColorC(0.0f, 0.0f, 0.0f, 1.0f));
    device_->get_viewport()->set_pixel_ortho(layout, -1.0f, 1.0f);
    glColor3f(1.0f, 0.0f, 0.0f);
    glRectf(0.0f, 0.0f, kSide / 2.0f, kSide);
    ModulePtr<OpenGLBufferC> buffer(static_cast<OpenGLBufferC*>(device_->create_buffer()));
    ASSERT_TRUE(buffer->init(RENDER_BUFFER_TEXTURE, 16, 16));
    glColor3f(0.0f, 1.0f, 0.0f);
    glRectf(kSide / 2.0f, 0.0f, kSide, kSide);
    end_frame();
    const FrameImageC frame = capture();
    EXPECT_EQ(gltest::pixel_at(frame, 4, 4), gltest::rgb(255, 0, 0));
    EXPECT_EQ(gltest::pixel_at(frame, kSide - 4, 4), gltest::rgb(0, 255, 0));
    device_->present();
  }
}

}  // namespace
