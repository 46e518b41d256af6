// Offscreen buffers: made by the device, drawn into as the render target, finished by
// present and drawn back into the window as a texture.
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/support/gl_test_support.h"
#include "gldevice/opengl_buffer.h"
#include "gldevice/opengl_viewport.h"

namespace {

using gltest::count_not;
using gltest::pixel_at;
using gltest::rgb;

const ColorC kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const ColorC kRed(1.0f, 0.0f, 0.0f, 1.0f);

// A device object of another class, as a plug-in could pass one.
class OtherDeviceC : public DeviceObjectC {
 public:
  ModuleObjectC* create() override { return new OtherDeviceC(); }
  SuperClassIdC get_super_class_id() override { return SUPERCLASS_GRAPHICS_DEVICE; }
  ClassIdentifierC get_class_id() override { return ClassIdentifierC(7, 7); }
  const char* get_class_name() override { return "Other"; }
  // Answers true and gives the graphics device super class, so a check on those two alone would
  // accept this object. Its class id (7, 7) and its C++ type are what set it apart from an
  // OpenGLDeviceC.
  bool is_device() override { return true; }
  u32 save(ChunkSaverC*) override { return 0; }
  u32 load(ChunkLoaderC*) override { return 0; }
};

class RenderBufferTest : public gltest::DeviceTest {
 protected:
  // The fixture keeps ownership and the caller gets a borrowed pointer, which a later make_buffer
  // or buffer_.reset() leaves stale. Needs an open window. A failed init marks the test as failed
  // but does not stop it, and the pointer still comes back non-null.
  OpenGLBufferC* make_buffer(std::int32_t flags, std::int32_t width, std::int32_t height) {
    buffer_.reset(static_cast<OpenGLBufferC*>(device_->create_buffer()));
    if (!buffer_->init(flags, width, height)) {
      ADD_FAILURE() << "init failed";
    }
    return buffer_.get();
  }

  // Asks GL itself, for the active texture unit, so the tests see what bind_texture really did and
  // not what the buffer believes.
  GLint bound_texture() {
    GLint texture = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    return texture;
  }

  ModulePtr<OpenGLBufferC> buffer_;
};

TEST_F(RenderBufferTest, InitMakesAReadyBufferOfThatSize) {
  ASSERT_NE(open_window(64, 64), nullptr);
  OpenGLBufferC* buffer = make_buffer(RENDER_BUFFER_TEXTURE, 512, 256);
  // State 0 means ready; a refused init or a lost device gives 1 in the tests further down.
  EXPECT_EQ(buffer->get_state_value(), 0u);
  EXPECT_EQ(buffer->get_viewport()->get_width(), 512);
  EXPECT_EQ(buffer->get_viewport()->get_height(), 256);
  ASSERT_NE(buffer->get_texture(), 0u);
  // Level parameters are read from the bound texture, so it is bound for the two queries and
  // unbound again afterwards.
  glBindTexture(GL_TEXTURE_2D, buffer->get_texture());
  GLint width = 0;
  GLint format = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
  glBindTexture(GL_TEXTURE_2D, 0);
  EXPECT_EQ(width, 512);
  EXPECT_EQ(format, GL_RGBA8);

  EXPECT_EQ(buffer->get_super_class_id(), SuperClassIdC(SUPERCLASS_RENDER_BUFFER));
  EXPECT_EQ(buffer->get_class_id(), ClassIdentifierC(0, 10003));
  EXPECT_STREQ(buffer->get_class_name(), "OpenGLBuffer");
  EXPECT_EQ(buffer->query_interface(SUPERCLASS_VIEWPORT), buffer->get_viewport());
  EXPECT_EQ(buffer->query_interface(SUPERCLASS_GUI_DRAW), nullptr);

  // A second init replaces the first.
  ASSERT_TRUE(buffer->init(0, 32, 16));
  // The second init has no texture flag, so the texture of the first must be gone as well as its
  // size.
  EXPECT_EQ(buffer->get_texture(), 0u);
  EXPECT_EQ(buffer->get_viewport()->get_width(), 32);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderBufferTest, RenderToTextureRoundTrip) {
  ASSERT_NE(open_window(640, 480), nullptr);
  OpenGLBufferC* buffer = make_buffer(RENDER_BUFFER_TEXTURE, 64, 64);
  begin_frame(kBlack);

  // Draw into the buffer the way the scene-to-image importer does.
  RenderBufferC* previous = device_->set_render_target(buffer);
  EXPECT_EQ(previous, nullptr);
  // The device answers with the viewport of the current target, so code that draws through this
  // interface needs no change to draw into a buffer.
  auto* buffer_view = static_cast<ViewportC*>(device_->query_interface(SUPERCLASS_VIEWPORT));
  EXPECT_EQ(buffer_view, buffer->get_viewport());
  device_->clear_device(15, kRed, 1.0f, 0);
  device_->push_state();
  // Layout, reference layout and projection all span 64 units over 64 pixels, so one unit is one
  // pixel and the rectangle from 0 to 32 fills exactly half the width.
  buffer_view->set_layout(Box2C(Vector2C(0, 0), Vector2C(64, 64)));
  buffer_view->set_reference_layout(Box2C(Vector2C(0, 0), Vector2C(64, 64)));
  buffer_view->set_ortho(Box2C(Vector2C(0, 0), Vector2C(64, 64)), 0, 64, 64, 0, -1, 1);
  glColor3f(0.0f, 0.0f, 1.0f);
  glRectf(0.0f, 0.0f, 32.0f, 64.0f);  // left half blue
  device_->pop_state();
  device_->present();  // finishes the buffer, does not swap
  // Present has to come before this call, since it acts on the current target. The previous target
  // expected here is null, not the buffer, so a caller cannot count on getting its buffer back at
  // this point.
  EXPECT_EQ(device_->set_render_target(nullptr), nullptr);
  EXPECT_EQ(device_->query_interface(SUPERCLASS_VIEWPORT), device_->get_viewport());

  // The picture drawn into the window as a texture over the whole layout.
  auto* view = static_cast<ViewportC*>(device_->query_interface(SUPERCLASS_VIEWPORT));
  // Coordinates now run from 0 to 1 across the reference layout, so the unit quad below covers it
  // whole and its corners equal its texture coordinates.
  view->set_ortho(gltest::kReferenceLayout, 0, 1, 1, 0, -1, 1);
  buffer->bind_texture(device_.get(), 40);
  EXPECT_EQ(bound_texture(), static_cast<GLint>(buffer->get_texture()));
  glEnable(GL_TEXTURE_2D);
  // The default texture environment multiplies texels by the current colour, so anything but white
  // would tint the picture.
  glColor3f(1.0f, 1.0f, 1.0f);
  glBegin(GL_QUADS);
  glTexCoord2f(0, 0);
  glVertex2f(0, 0);
  glTexCoord2f(1, 0);
  glVertex2f(1, 0);
  glTexCoord2f(1, 1);
  glVertex2f(1, 1);
  glTexCoord2f(0, 1);
  glVertex2f(0, 1);
  glEnd();
  end_frame();
  const FrameImageC frame = capture();
  // Column 100 of 640 samples texel column 10 of 64, in the blue half; column 540 samples column
  // 54, where the red clear still shows.
  EXPECT_EQ(pixel_at(frame, 100, 240), rgb(0, 0, 255));
  EXPECT_EQ(pixel_at(frame, 540, 240), rgb(255, 0, 0));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderBufferTest, ReadPixelsOfEveryKind) {
  ASSERT_NE(open_window(64, 64), nullptr);
  OpenGLBufferC* buffer = make_buffer(0, 4, 2);
  device_->set_render_target(buffer);
  // Colour, alpha, depth and stencil each get a value of their own, so a read of the wrong plane
  // shows up. Alpha 0.5 is 127.5 of 255 and is expected back as 128.
  device_->clear_device(15, ColorC(1.0f, 0.0f, 0.0f, 0.5f), 0.25f, 7);
  device_->present();

  std::vector<std::uint8_t> rgb_bytes(4 * 2 * 3, 0);
  buffer->read_pixels(READ_PIXELS_RGB, rgb_bytes.data());
  // Byte 21 is the red of the last of the 8 pixels (7 * 3) and byte 23 its blue, so the read must
  // have reached the end of the image.
  EXPECT_EQ(rgb_bytes[21], 255);
  EXPECT_EQ(rgb_bytes[23], 0);
  std::vector<std::uint8_t> rgba(4 * 2 * 4, 0);
  buffer->read_pixels(READ_PIXELS_RGBA, rgba.data());
  EXPECT_EQ(rgba[3], 128);
  std::vector<std::uint8_t> alpha(4 * 2, 0);
  buffer->read_pixels(READ_PIXELS_ALPHA, alpha.data());
  EXPECT_EQ(alpha[7], 128);
  std::vector<float> depth(4 * 2, 0.0f);
  buffer->read_pixels(READ_PIXELS_DEPTH, depth.data());
  EXPECT_NEAR(depth[7], 0.25f, 1e-6);
  std::vector<std::uint8_t> stencil(4 * 2, 0);
  buffer->read_pixels(READ_PIXELS_STENCIL, stencil.data());
  EXPECT_EQ(stencil[7], 7);

  // Kind 6 reads nothing and leaves the read buffer as it was.
  GLint read_before = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_before);
  // The pattern reveals any write, and 64 bytes exceed the 32 that a 4 x 2 RGBA image takes.
  std::vector<std::uint8_t> untouched(64, 0xAB);
  buffer->read_pixels(6, untouched.data());
  buffer->read_pixels(0, untouched.data());
  EXPECT_EQ(untouched, std::vector<std::uint8_t>(64, 0xAB));
  GLint read_after = 0;
  glGetIntegerv(GL_READ_BUFFER, &read_after);
  EXPECT_EQ(read_after, read_before);
  device_->set_render_target(nullptr);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderBufferTest, WithoutTextureFlushAndBindDoNothing) {
  ASSERT_NE(open_window(64, 64), nullptr);
  OpenGLBufferC* buffer = make_buffer(0, 16, 16);
  EXPECT_EQ(buffer->get_texture(), 0u);
  // Starting from no binding makes any bind by the calls below visible.
  glBindTexture(GL_TEXTURE_2D, 0);
  buffer->flush();
  buffer->bind_texture(device_.get(), 40);
  EXPECT_EQ(bound_texture(), 0);
}

TEST_F(RenderBufferTest, BindTextureOnlyForTheOpenGLDevice) {
  ASSERT_NE(open_window(64, 64), nullptr);
  OpenGLBufferC* buffer = make_buffer(RENDER_BUFFER_TEXTURE, 16, 16);
  glBindTexture(GL_TEXTURE_2D, 0);
  ModulePtr<OtherDeviceC> other(new OtherDeviceC());
  buffer->bind_texture(other.get(), 40);
  buffer->bind_texture(nullptr, 40);
  EXPECT_EQ(bound_texture(), 0);
  // The same buffer does bind for its own device, so the zero above comes from the device passed
  // and not from a missing texture.
  buffer->bind_texture(device_.get(), 40);
  EXPECT_EQ(bound_texture(), static_cast<GLint>(buffer->get_texture()));
}

TEST_F(RenderBufferTest, ImpossibleSizesAndDevicesAreRefused) {
  ASSERT_NE(open_window(64, 64), nullptr);
  buffer_.reset(static_cast<OpenGLBufferC*>(device_->create_buffer()));
  // Zero, negative and oversized sides. The last has only 2^30 pixels, but at 4 bytes each that is
  // 2^32 bytes, which wraps to 0 in 32-bit arithmetic.
  const std::int32_t sizes[][2] = {{0, 64}, {64, 0}, {-5, 5}, {100000, 100000}, {1 << 30, 1}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    EXPECT_FALSE(buffer_->init(RENDER_BUFFER_TEXTURE, size[0], size[1]));
    EXPECT_EQ(buffer_->get_state_value(), 1u);
    EXPECT_FALSE(buffer_->begin_draw());
    // A refusal must leave no GL error behind, or it would be blamed on the next size or on later
    // drawing.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
  // A refused buffer as the target draws nowhere, and nothing breaks.
  device_->set_render_target(buffer_.get());
  device_->present();
  // The nines show that reading a refused buffer leaves the caller's memory alone.
  std::uint8_t pixel[4] = {9, 9, 9, 9};
  buffer_->read_pixels(READ_PIXELS_RGBA, pixel);
  EXPECT_EQ(pixel[0], 9);
  device_->set_render_target(nullptr);

  // No device, or a device without a window.
  ModulePtr<OpenGLBufferC> orphan(new OpenGLBufferC());
  EXPECT_FALSE(orphan->init(RENDER_BUFFER_TEXTURE, 16, 16));
  // Declared after orphan and so destroyed before it: the buffer outlives its device here too.
  ModulePtr<OpenGLDeviceC> closed(new OpenGLDeviceC());
  orphan->set_device(closed.get());
  EXPECT_FALSE(orphan->init(RENDER_BUFFER_TEXTURE, 16, 16));
  EXPECT_EQ(orphan->get_state_value(), 1u);
}

TEST_F(RenderBufferTest, ManyBuffersEachGetTheirOwnPicture) {
  ASSERT_NE(open_window(64, 64), nullptr);
  std::vector<ModulePtr<OpenGLBufferC>> buffers;
  for (int i = 0; i < 24; ++i) {
    buffers.emplace_back(static_cast<OpenGLBufferC*>(device_->create_buffer()));
    ASSERT_TRUE(buffers.back()->init(RENDER_BUFFER_TEXTURE, 8, 8));
    device_->set_render_target(buffers.back().get());
    // Red i / 255 is stored as the byte i, so each buffer carries its own number.
    device_->clear_device(DEVICE_CLEAR_COLOUR, ColorC(i / 255.0f, 0, 0, 1), 1.0f, 0);
    device_->present();
  }
  device_->set_render_target(nullptr);
  // Reading starts only once all the buffers are drawn; storage shared between them would show a
  // later number. No buffer is the target by now, so read_pixels has to find its own picture.
  for (int i = 0; i < 24; ++i) {
    std::uint8_t pixel[8 * 8 * 3] = {};
    buffers[static_cast<std::size_t>(i)]->read_pixels(READ_PIXELS_RGB, pixel);
    EXPECT_EQ(pixel[0], i);
  }
}

TEST_F(RenderBufferTest, ReleasingTheTargetOrTheDeviceLeavesNothingDangling) {
  ASSERT_NE(open_window(64, 64), nullptr);
  OpenGLBufferC* buffer = make_buffer(RENDER_BUFFER_TEXTURE, 16, 16);
  device_->set_render_target(buffer);
  buffer_.reset();
  // Releasing the buffer must also clear the device's pointer to it, and the viewport interface
  // falls back to the window's. The local pointer is stale from here on.
  EXPECT_EQ(device_->get_render_target(), nullptr);
  EXPECT_EQ(device_->query_interface(SUPERCLASS_VIEWPORT), device_->get_viewport());

  // A buffer that outlives its device is simply no longer ready.
  make_buffer(RENDER_BUFFER_TEXTURE, 16, 16);
  device_.reset();
  EXPECT_EQ(buffer_->get_state_value(), 1u);
  EXPECT_FALSE(buffer_->begin_draw());
  // Released explicitly, so the buffer's cleanup runs inside the test with its device already
  // gone.
  buffer_.reset();
}

}  // namespace
