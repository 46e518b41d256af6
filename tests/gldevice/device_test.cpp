// The device window, rendered for real under the offscreen driver (or whatever
// SDL_VIDEODRIVER names): window numbering, the frame bracket, letterbox bars,
// projections landing on known pixels, and the quit event.
#include <SDL.h>
#include "platform/opengl_functions.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "animation/math/vector2.h"
#include "tests/support/gl_test_support.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_device_desc.h"
#include "gldevice/opengl_gui_draw.h"
#include "gldevice/opengl_viewport.h"

namespace {

using gltest::count_not;
using gltest::describe;
using gltest::pixel_at;
using gltest::rgb;

// Channels of 0 or 1 come back from an 8-bit buffer as exactly 0 or 255, so the tests can compare
// pixels for equality.
const ColorC kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const ColorC kRed(1.0f, 0.0f, 0.0f, 1.0f);
const ColorC kGreen(0.0f, 1.0f, 0.0f, 1.0f);

Box2C box(float x0, float y0, float x1, float y1) {
  return Box2C(Vector2C(x0, y0), Vector2C(x1, y1));
}

// Draws in the current colour through the current projection, so set both first. The default z of
// 0 lies inside the -1 to 1 depth range that the orthographic tests use; a perspective view needs
// a negative z.
void fill_quad(float x0, float y0, float x1, float y1, float z = 0.0f) {
  glBegin(GL_QUADS);
  glVertex3f(x0, y0, z);
  glVertex3f(x1, y0, z);
  glVertex3f(x1, y1, z);
  glVertex3f(x0, y1, z);
  glEnd();
}

// The number stays -1 when the title does not match the pattern, so a caller can tell a missing
// number from a first window numbered 0.
int title_number(OpenGLDeviceC* device) {
  int number = -1;
  std::sscanf(SDL_GetWindowTitle(static_cast<SDL_Window*>(device->get_hwnd())),
              "Korvalin Player %d", &number);
  return number;
}

using DeviceWindow = gltest::DeviceTest;

// The reference layout fills a 640 x 480 client area without bars, so the viewport must report it
// unchanged.
TEST_F(DeviceWindow, ClientAreaIsTheGivenSizeAndBecomesTheViewport) {
  OpenGLDeviceC* device = open_window(640, 480);
  ASSERT_NE(device, nullptr);
  std::int32_t width = 0;
  std::int32_t height = 0;
  device->get_drawable_size(width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_EQ(device->get_viewport()->get_width(), 640);
  EXPECT_EQ(device->get_viewport()->get_height(), 480);
  EXPECT_EQ(device->get_viewport()->get_layout(), gltest::kReferenceLayout);
  EXPECT_EQ(device->get_window_type(), DEVICE_WINDOW_TOP_LEVEL);
  EXPECT_NE(device->get_dc(), nullptr);
  EXPECT_NE(device->get_glrc(), nullptr);

  // These queries ask the current context, so they count on open_window leaving the new device's
  // context current.
  GLint depth_bits = 0;
  GLint stencil_bits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &depth_bits);
  glGetIntegerv(GL_STENCIL_BITS, &stencil_bits);
  EXPECT_EQ(depth_bits, 24);
  EXPECT_EQ(stencil_bits, 8);
}

TEST_F(DeviceWindow, TitlesAreNumberedBySuccessfulStarts) {
  OpenGLDeviceC* first = open_window(64, 64);
  ASSERT_NE(first, nullptr);
  // Only a non-negative first number is required; the later check is relative to it.
  const int n = title_number(first);
  EXPECT_GE(n, 0);

  // Starts that fail do not count.
  ModulePtr<OpenGLDeviceC> child(new OpenGLDeviceC());
  // The failing device joins the same group as the others, otherwise a wrongly counted start would
  // not show in the next title.
  child->set_device_group(group_);
  EXPECT_FALSE(child->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_CHILD, 64, 64, 0, nullptr));
  EXPECT_FALSE(child->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_HOSTED, 64, 64, 0, nullptr));
  EXPECT_FALSE(child->init_device(nullptr, nullptr, 1, 7, 64, 64, 0, nullptr));
  EXPECT_EQ(child->get_hwnd(), nullptr);

  ModulePtr<OpenGLDeviceC> second(new OpenGLDeviceC());
  second->set_device_group(group_);
  ASSERT_TRUE(second->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, 64, 64, 0,
                                  nullptr));
  // Three starts were refused in between; had they counted, this would be n + 4.
  EXPECT_EQ(title_number(second.get()), n + 1);
}

TEST_F(DeviceWindow, ContextsShareObjects) {
  OpenGLDeviceC* first = open_window(64, 64);
  ASSERT_NE(first, nullptr);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  // glIsTexture accepts a name only once it has been bound, so glGenTextures alone would not be
  // enough for the checks below.
  glBindTexture(GL_TEXTURE_2D, texture);
  const std::uint8_t texel[4] = {1, 2, 3, 4};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  // Finishes the upload before another context looks at the texture.
  glFinish();

  ModulePtr<OpenGLDeviceC> second(new OpenGLDeviceC());
  second->set_device_group(group_);
  ASSERT_TRUE(second->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, 64, 64, 0,
                                  nullptr));
  // glIsTexture asks the current context. Without this switch the check would query the first
  // window's context and prove nothing about sharing.
  second->activate();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);

  // The shared objects outlive the first window.
  device_.reset();
  // Destroying the first device may have changed the current context, so the second is made
  // current again before the query.
  second->activate();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
}

// Two groups live side by side here: texture names, title numbers and user counts must each stay
// within their own group.
TEST_F(DeviceWindow, DevicesOfDifferentGroupsShareNothing) {
  OpenGLDeviceC* first = open_window(64, 64);
  ASSERT_NE(first, nullptr);
  const int n = title_number(first);
  GLuint texture = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  const std::uint8_t texel[4] = {1, 2, 3, 4};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
  glFinish();

  // Another owner's device: its own shared context and its own title numbers.
  auto other_group = std::make_shared<OpenGLDeviceGroupC>();
  ModulePtr<OpenGLDeviceC> other(new OpenGLDeviceC());
  other->set_device_group(other_group);
  ASSERT_TRUE(other->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, 64, 64, 0,
                                 nullptr));
  // A fresh group starts at 0, however many windows the first group has numbered.
  EXPECT_EQ(title_number(other.get()), 0);
  other->activate();
  // Nothing was created in this group, so the name from the first group means nothing here.
  EXPECT_EQ(glIsTexture(texture), GL_FALSE);
  // One device has started in each group so far; the second device of group_ comes only below.
  EXPECT_EQ(other_group->get_user_count(), 1);
  EXPECT_EQ(group_->get_user_count(), 1);

  // The first group counts on from its own starts only.
  ModulePtr<OpenGLDeviceC> second(new OpenGLDeviceC());
  second->set_device_group(group_);
  ASSERT_TRUE(second->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, 64, 64, 0,
                                  nullptr));
  // The other group's start lies between these two, yet the number moves on by one only.
  EXPECT_EQ(title_number(second.get()), n + 1);
  second->activate();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);

  // A group's shared context goes with its last device, whatever the other group holds.
  other.reset();
  // The test still holds other_group itself, so this shows that the shared context goes with the
  // last device and not with the group object.
  EXPECT_FALSE(other_group->has_shared_context());
  EXPECT_TRUE(group_->has_shared_context());
  second->activate();
  EXPECT_EQ(glIsTexture(texture), GL_TRUE);
}

// glClear obeys the scissor test, so clear_device has to lift it for the clear and put back
// whatever was set before.
TEST_F(DeviceWindow, ClearIgnoresTheScissorAndKeepsIt) {
  OpenGLDeviceC* device = open_window(640, 480);
  ASSERT_NE(device, nullptr);
  device->activate();
  glScissor(10, 10, 20, 20);
  glEnable(GL_SCISSOR_TEST);
  device->clear_device(15, kGreen, 1.0f, 0);
  const FrameImageC frame = capture();
  // With the scissor in force only 20 x 20 = 400 pixels would be green; no other colour may be
  // left anywhere.
  EXPECT_EQ(count_not(frame, rgb(0, 255, 0)), 0);
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
  GLint box[4] = {};
  glGetIntegerv(GL_SCISSOR_BOX, box);
  // GL_SCISSOR_BOX returns x, y, width, height, so these two are the left edge and the width.
  EXPECT_EQ(box[0], 10);
  EXPECT_EQ(box[2], 20);

  // The opposite case: a scissor test that was off must not be switched on by the clear.
  glDisable(GL_SCISSOR_TEST);
  device->clear_device(15, kRed, 1.0f, 0);
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);
}

TEST_F(DeviceWindow, ClearFlagsChooseTheBuffers) {
  OpenGLDeviceC* device = open_window(32, 32);
  ASSERT_NE(device, nullptr);
  device->activate();
  // Fills the three buffers with values that differ from those of the second clear, so each buffer
  // shows which of the two clears reached it.
  device->clear_device(DEVICE_CLEAR_COLOUR | DEVICE_CLEAR_DEPTH | DEVICE_CLEAR_STENCIL, kRed,
                       0.25f, 5);
  // Only the depth and stencil buffers this time; the colour stays red.
  device->clear_device(DEVICE_CLEAR_DEPTH | DEVICE_CLEAR_STENCIL, kGreen, 0.75f, 9);
  float depth = 0.0f;
  GLubyte stencil = 0;
  glReadPixels(3, 3, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  glReadPixels(3, 3, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &stencil);
  // A 24-bit depth buffer has steps of about 6e-8, so 0.75 comes back well within this tolerance.
  EXPECT_NEAR(depth, 0.75f, 1e-6);
  EXPECT_EQ(stencil, 9);
  EXPECT_EQ(count_not(capture(), rgb(255, 0, 0)), 0);
}

// One window size with the pixels to probe. The plain fields describe one side of the layout and
// the far ones the opposite side, so a layout that is shifted instead of centred fails on one of
// them.
struct BarCase {
  int width, height;
  int layout_pixels;  // the reference layout's area in pixels
  // A pixel in a margin and a pixel just inside the layout, on either side.
  int margin_x, margin_y, inside_x, inside_y;
  int far_margin_x, far_margin_y, far_inside_x, far_inside_y;
};

// Fills the whole layout with red over a black clear: whatever is still black afterwards is
// letterbox bar.
TEST_F(DeviceWindow, LetterboxBarsStayClearOfTheLayout) {
  // The scale is the smaller of the two ratios. For 1000 x 500 these are 1000/640 = 1.5625 and
  // 500/480 = 1.0417, so the layout is 640 * 1.0417 = 666.67 wide and each bar is (1000 - 666.67)
  // / 2 = 166.67. For 640 x 640 the scale is 1 and the bars are (640 - 480) / 2 = 80.
  const BarCase cases[] = {
      // 1000 x 500: the layout spans x 166.67 to 833.33, pixel centres 167 to 832.
      {1000, 500, 666 * 500, 165, 250, 168, 250, 834, 250, 832, 250},
      // 640 x 640: the layout spans pixels 80 to 559 vertically.
      {640, 640, 640 * 480, 320, 78, 320, 81, 320, 561, 320, 558},
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    OpenGLDeviceC* device = open_window(c.width, c.height);
    ASSERT_NE(device, nullptr);
    begin_frame(kBlack);
    auto* gui = static_cast<GuiDrawC*>(device->query_interface(SUPERCLASS_GUI_DRAW));
    // The GUI bracket sits inside the frame bracket: the fill belongs to this frame, and end_gui
    // comes before end_frame.
    gui->begin_gui();
    gui->fill_layout(kRed);
    gui->end_gui();
    end_frame();
    const FrameImageC frame = capture();
    EXPECT_EQ(pixel_at(frame, c.margin_x, c.margin_y), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(frame, c.inside_x, c.inside_y), rgb(255, 0, 0));
    EXPECT_EQ(pixel_at(frame, c.far_margin_x, c.far_margin_y), rgb(0, 0, 0));
    EXPECT_EQ(pixel_at(frame, c.far_inside_x, c.far_inside_y), rgb(255, 0, 0));
    // count_not gives the pixels that are not red, so the subtraction leaves the red ones. For
    // 1000 x 500 that is 500000 - 167000 = 333000, which is 666 * 500.
    EXPECT_EQ(frame.width * frame.height - count_not(frame, rgb(255, 0, 0)), c.layout_pixels);
  }
}

// Maps the unit square onto the whole layout, so a quad from 0.25 to 0.75 has its edges at x 160
// and 480 and at y 120 and 360.
TEST_F(DeviceWindow, OrthoQuadLandsOnKnownPixels) {
  OpenGLDeviceC* device = open_window(640, 480);
  ASSERT_NE(device, nullptr);
  begin_frame(kBlack);
  auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  viewport->set_ortho(gltest::kReferenceLayout, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
  glColor3f(1.0f, 0.0f, 0.0f);
  fill_quad(0.25f, 0.25f, 0.75f, 0.75f);
  end_frame();
  const FrameImageC frame = capture();
  // A pixel is filled when its centre lies inside the quad: columns 160 to 479 and rows 120 to
  // 359. The probes take both corners and their neighbours just outside.
  EXPECT_EQ(pixel_at(frame, 160, 120), rgb(255, 0, 0));
  EXPECT_EQ(pixel_at(frame, 479, 359), rgb(255, 0, 0));
  EXPECT_EQ(pixel_at(frame, 159, 120), rgb(0, 0, 0));
  EXPECT_EQ(pixel_at(frame, 480, 359), rgb(0, 0, 0));
  EXPECT_EQ(pixel_at(frame, 160, 360), rgb(0, 0, 0));
  // The total rules out stray pixels that the single probes would miss.
  EXPECT_EQ(count_not(frame, rgb(0, 0, 0)), 320 * 240);
}

TEST_F(DeviceWindow, OrthoScissorClipsToTheRectangle) {
  OpenGLDeviceC* device = open_window(640, 480);
  ASSERT_NE(device, nullptr);
  begin_frame(kBlack);
  auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  // The rectangle is the unit square; everything drawn outside it is cut away.
  viewport->set_ortho(box(100, 100, 200, 150), 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
  glColor3f(0.0f, 0.0f, 1.0f);
  // One unit is 100 pixels wide and 50 high here, so this quad reaches from -900 to 1100 across
  // and from -400 to 600 in height. It would cover the entire window if the scissor did not cut it
  // to the rectangle.
  fill_quad(-10.0f, -10.0f, 10.0f, 10.0f);
  end_frame();
  const FrameImageC frame = capture();
  EXPECT_EQ(count_not(frame, rgb(0, 0, 0)), 100 * 50);
  EXPECT_EQ(pixel_at(frame, 100, 100), rgb(0, 0, 255));
  EXPECT_EQ(pixel_at(frame, 199, 149), rgb(0, 0, 255));
}

TEST_F(DeviceWindow, PerspectiveQuadLandsOnKnownPixels) {
  OpenGLDeviceC* device = open_window(641, 481);
  ASSERT_NE(device, nullptr);
  // With the layout and the reference layout both equal to the client area there is no scaling and
  // no bar, so the rectangle given to set_perspective counts window pixels directly.
  device->get_viewport()->set_reference_layout(box(0, 0, 641, 481));
  device->get_viewport()->set_layout(box(0, 0, 641, 481));
  begin_frame(kBlack);
  auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  // 90 degrees over 640 pixels: at distance 1 the view is 2 units wide, so a quad
  // of half a unit each side of the axis covers the middle half of the width.
  viewport->set_perspective(box(0, 0, 640, 480), 90.0f, 1.0f, 1.0f, 100.0f);
  glColor3f(1.0f, 1.0f, 0.0f);
  // The eye looks along negative z, so a z of -1 puts the quad at distance 1.
  fill_quad(-0.5f, -0.25f, 0.5f, 0.25f, -1.0f);
  end_frame();
  const FrameImageC frame = capture();
  // At distance 1 one unit covers 640 / 2 = 320 pixels. Half a unit is 160, so the quad spans x
  // 160 to 480 around 320; a quarter is 80, so it spans y 160 to 320 around 240. The probes keep
  // two pixels away from the edges, so that rounding does not decide them.
  EXPECT_EQ(pixel_at(frame, 320, 240), rgb(255, 255, 0));
  EXPECT_EQ(pixel_at(frame, 162, 240), rgb(255, 255, 0));
  EXPECT_EQ(pixel_at(frame, 478, 240), rgb(255, 255, 0));
  EXPECT_EQ(pixel_at(frame, 158, 240), rgb(0, 0, 0));
  EXPECT_EQ(pixel_at(frame, 482, 240), rgb(0, 0, 0));
  EXPECT_EQ(pixel_at(frame, 320, 162), rgb(255, 255, 0));
  EXPECT_EQ(pixel_at(frame, 320, 158), rgb(0, 0, 0));
  // The same quad twice as far away is half as big.
  begin_frame(kBlack);
  viewport->set_perspective(box(0, 0, 640, 480), 90.0f, 1.0f, 1.0f, 100.0f);
  glColor3f(1.0f, 1.0f, 0.0f);  // pop_state took the colour back
  fill_quad(-0.5f, -0.25f, 0.5f, 0.25f, -2.0f);
  end_frame();
  const FrameImageC far_frame = capture();
  // At distance 2 a unit covers 160 pixels, so the left edge moves from 160 to 320 - 80 = 240.
  EXPECT_EQ(pixel_at(far_frame, 242, 240), rgb(255, 255, 0));
  EXPECT_EQ(pixel_at(far_frame, 238, 240), rgb(0, 0, 0));
}

// In this projection one unit is one window pixel, with no scaling to the layout, but drawing is
// still cut to the layout's rectangle. The window is wider than the layout to tell the two apart.
TEST_F(DeviceWindow, PixelOrthoCountsPixelsButKeepsTheScissor) {
  OpenGLDeviceC* device = open_window(1000, 500);
  ASSERT_NE(device, nullptr);
  begin_frame(kBlack);
  auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  viewport->set_pixel_ortho(gltest::kReferenceLayout, -1.0f, 1.0f);
  glColor3f(1.0f, 1.0f, 1.0f);
  fill_quad(150.0f, 10.0f, 180.0f, 20.0f);  // crosses the left letterbox edge at 167
  end_frame();
  const FrameImageC frame = capture();
  // Of columns 150 to 179 only 167 to 179 lie inside the layout, which makes 13, and the quad is
  // 10 rows high.
  EXPECT_EQ(count_not(frame, rgb(0, 0, 0)), 13 * 10);
  EXPECT_EQ(pixel_at(frame, 167, 10), rgb(255, 255, 255));
  EXPECT_EQ(pixel_at(frame, 166, 10), rgb(0, 0, 0));
}

// Spoils the GL state behind the viewport's back and expects the next frame to start with the last
// set_ortho in force again.
TEST_F(DeviceWindow, ActivateReappliesTheLastProjection) {
  OpenGLDeviceC* device = open_window(640, 480);
  ASSERT_NE(device, nullptr);
  auto* viewport = static_cast<ViewportC*>(device->query_interface(SUPERCLASS_VIEWPORT));
  device->activate();
  viewport->set_ortho(gltest::kReferenceLayout, 0.0f, 1.0f, 1.0f, 0.0f, -1.0f, 1.0f);
  // Three things are damaged: the projection is lost, the model-view matrix is shifted by 5 and
  // the scissor test is off. Each has its own check below.
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glTranslatef(5.0f, 0.0f, 0.0f);
  glDisable(GL_SCISSOR_TEST);

  begin_frame(kBlack);
  GLfloat modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  // GL stores matrices by column, so element 12 is the x translation, which would still be 5 if
  // the matrix had been left alone. Element 0 is the x scale.
  EXPECT_EQ(modelview[12], 0.0f);
  EXPECT_EQ(modelview[0], 1.0f);
  EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
  glColor3f(1.0f, 0.0f, 0.0f);
  fill_quad(0.0f, 0.0f, 0.5f, 0.5f);
  end_frame();
  // Half the layout each way is 320 x 240. Under the identity projection set above, the same quad
  // would cover only a quarter of each side, 160 x 120.
  EXPECT_EQ(count_not(capture(), rgb(0, 0, 0)), 320 * 240);
}

// Changes an enable flag and both matrix stacks between push_state and pop_state, then looks for
// anything left over.
TEST_F(DeviceWindow, PushAndPopStateRestoreWhatEffectsChange) {
  OpenGLDeviceC* device = open_window(64, 64);
  ASSERT_NE(device, nullptr);
  device->activate();
  // Gives the flag a known value, so that switching it on below is a real change for pop_state to
  // undo.
  glDisable(GL_LIGHTING);
  glMatrixMode(GL_MODELVIEW);
  GLint modelview_depth = 0;
  GLint projection_depth = 0;
  // The stacks may already hold entries, so the depths are compared with these values and not with
  // 1.
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &modelview_depth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &projection_depth);

  device->push_state();
  GLboolean depth_writes = GL_FALSE;
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_writes);
  // Besides saving the state, push_state must leave depth writes on for whatever draws next.
  EXPECT_EQ(depth_writes, GL_TRUE);
  glEnable(GL_LIGHTING);
  glTranslatef(1.0f, 2.0f, 3.0f);
  glMatrixMode(GL_PROJECTION);
  glScalef(2.0f, 2.0f, 2.0f);
  glMatrixMode(GL_MODELVIEW);
  device->pop_state();

  EXPECT_EQ(glIsEnabled(GL_LIGHTING), GL_FALSE);
  GLint mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &mode);
  EXPECT_EQ(mode, GL_MODELVIEW);
  GLint depth_after = 0;
  glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depth_after);
  // A push without its pop would add one entry per bracket until the stack overflows; GL
  // guarantees only two entries for the projection stack.
  EXPECT_EQ(depth_after, modelview_depth);
  glGetIntegerv(GL_PROJECTION_STACK_DEPTH, &depth_after);
  EXPECT_EQ(depth_after, projection_depth);
  GLfloat modelview[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
  EXPECT_EQ(modelview[12], 0.0f);
  // An overflow or underflow of a stack inside the bracket would show up here as a GL error.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Hands events made by hand straight to dispatch_event and then looks in SDL's queue for what the
// device posted in answer.
TEST_F(DeviceWindow, EscapeAndClosePostTheQuitEvent) {
  OpenGLDeviceC* device = open_window(64, 64);
  ASSERT_NE(device, nullptr);
  // Pumping first brings the events of opening the window into the queue, so that the flush can
  // drop them. In the other order they could still arrive later, during the checks.
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);

  // Empties the whole queue and does not stop at the first match, so one check cannot see a quit
  // event left by the one before. It also checks that the event names this window.
  auto quit_posted = [&] {
    SDL_Event event;
    bool found = false;
    while (SDL_PollEvent(&event) != 0) {
      if (is_device_quit_event(event)) {
        EXPECT_EQ(event.user.windowID, device->get_window_id());
        found = true;
      }
    }
    return found;
  };

  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.windowID = device->get_window_id();
  key.key.keysym.sym = SDLK_a;
  // The return value says that the event belongs to a device window, not that it had an effect:
  // this key is accepted and posts nothing.
  EXPECT_TRUE(OpenGLDeviceC::dispatch_event(key));
  EXPECT_FALSE(quit_posted()) << "other keys are ignored";

  key.key.keysym.sym = SDLK_ESCAPE;
  EXPECT_TRUE(OpenGLDeviceC::dispatch_event(key));
  EXPECT_TRUE(quit_posted());

  // A close request must take the same way out as Escape: a posted event, with the window kept.
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = device->get_window_id();
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  EXPECT_TRUE(OpenGLDeviceC::dispatch_event(close));
  EXPECT_TRUE(quit_posted());
  EXPECT_NE(device->get_hwnd(), nullptr) << "closing does not destroy the window";

  // Events of no device window are not the device's.
  key.key.windowID = device->get_window_id() + 100;
  // The key is still Escape, so only the unknown window id can be the reason for the refusal.
  EXPECT_FALSE(OpenGLDeviceC::dispatch_event(key));
}

TEST_F(DeviceWindow, ResizingLetterboxesAgain) {
  OpenGLDeviceC* device = open_window(640, 480);
  ASSERT_NE(device, nullptr);
  SDL_SetWindowSize(static_cast<SDL_Window*>(device->get_hwnd()), 640, 640);
  SDL_Event event;
  // The device learns of the new size through SDL's events, so the viewport stays as it was until
  // they have been dispatched.
  while (SDL_PollEvent(&event) != 0) {
    OpenGLDeviceC::dispatch_event(event);
  }
  // The layout is given in reference coordinates as the area that the whole window shows: 480
  // units of content and (640 - 480) / 2 = 80 on either side, hence -80 to 560.
  EXPECT_EQ(device->get_viewport()->get_layout(), box(0, -80, 640, 560));
  EXPECT_EQ(device->get_viewport()->get_height(), 640);
}

// Builds the device by hand, because open_window makes a top-level window. The layouts are set
// before init_device, and no group is given, so the start must work without one.
TEST_F(DeviceWindow, FullScreenCoversTheDisplay) {
  device_.reset(new OpenGLDeviceC());
  device_->get_viewport()->set_layout(gltest::kReferenceLayout);
  device_->get_viewport()->set_reference_layout(gltest::kReferenceLayout);
  ASSERT_TRUE(device_->init_device(nullptr, nullptr, 123, DEVICE_WINDOW_FULL_SCREEN, 640, 480,
                                   0, nullptr));
  EXPECT_TRUE(device_->is_display_mode_changed());
  std::int32_t width = 0;
  std::int32_t height = 0;
  device_->get_drawable_size(width, height);
  // The display may be larger than the wish, for instance when the desktop is covered as it is, so
  // the size has only a lower bound.
  EXPECT_GE(width, 640);
  EXPECT_GE(height, 480);
  // The viewport must follow the size really obtained and not the 640 x 480 asked for.
  EXPECT_EQ(device_->get_viewport()->get_width(), width);
  EXPECT_EQ(device_->get_viewport()->get_height(), height);
  device_->release_device();
  // Releasing must clear the flag as well as the window; a flag left set would claim a mode change
  // that is over.
  EXPECT_FALSE(device_->is_display_mode_changed());
  EXPECT_EQ(device_->get_hwnd(), nullptr);
}

// The same device goes to full screen and back. set_windowed takes no size, so the device itself
// has to remember the 640 x 480 window and its layout.
TEST_F(DeviceWindow, FullScreenAndBackKeepTheLayout) {
  OpenGLDeviceC* device = open_window(640, 480);
  ASSERT_NE(device, nullptr);
  ASSERT_TRUE(device->set_fullscreen(640, 480, 0));
  EXPECT_EQ(device->get_window_type(), DEVICE_WINDOW_FULL_SCREEN);
  EXPECT_TRUE(device->is_display_mode_changed());
  std::int32_t width = 0;
  std::int32_t height = 0;
  device->get_drawable_size(width, height);
  EXPECT_EQ(device->get_viewport()->get_width(), width);

  ASSERT_TRUE(device->set_windowed());
  EXPECT_EQ(device->get_window_type(), DEVICE_WINDOW_TOP_LEVEL);
  EXPECT_FALSE(device->is_display_mode_changed());
  EXPECT_EQ(device->get_viewport()->get_width(), 640);
  EXPECT_EQ(device->get_viewport()->get_height(), 480);
  EXPECT_EQ(device->get_viewport()->get_layout(), gltest::kReferenceLayout);
}

TEST_F(DeviceWindow, InterfacesAndIdentity) {
  OpenGLDeviceC* device = open_window(64, 64);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(device->query_interface(SUPERCLASS_VIEWPORT), device->get_viewport());
  EXPECT_EQ(device->query_interface(SUPERCLASS_GUI_DRAW), device->get_gui_draw());
  // An interface the device does not offer gives null, and so does its own superclass id:
  // query_interface hands out parts of the device, not the device itself.
  EXPECT_EQ(device->query_interface(SUPERCLASS_RENDER_BUFFER), nullptr);
  EXPECT_EQ(device->query_interface(SUPERCLASS_GRAPHICS_DEVICE), nullptr);
  EXPECT_TRUE(device->is_device());
  EXPECT_EQ(device->get_super_class_id(), SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE));
  // Both calls accept a null stream here and report 0.
  EXPECT_EQ(device->save(nullptr), 0u);
  EXPECT_EQ(device->load(nullptr), 0u);

  PluginClass::ClassDescC* desc = opengl_device_class_desc();
  EXPECT_EQ(desc->get_class_type(), CLASS_TYPE_DEVICE);
  EXPECT_EQ(desc->get_class_id(), ClassIdentifierC(0, 10000));
  EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(SUPERCLASS_GRAPHICS_DEVICE));
  EXPECT_STREQ(desc->get_class_name(), "OpenGL Device Driver");
  EXPECT_STREQ(desc->get_help_locator(), "res://OpenGLDeviceHelp.html");
  EXPECT_EQ(desc->get_needed_device_count(), 0);
  // Even with a count of 0 the descriptor returns a pointer that can be dereferenced, to an
  // all-zero identifier, and not null.
  EXPECT_EQ(*desc->get_needed_device(0), ClassIdentifierC(0, 0));
  // The ModulePtr takes charge of the created object, so it goes away at the end of the test.
  ModulePtr<ModuleObjectC> created(desc->create());
  EXPECT_EQ(static_cast<OpenGLDeviceC*>(created.get())->get_class_id(),
            ClassIdentifierC(0, 10000));
}

TEST_F(DeviceWindow, FrameBracketWithoutAWindowDoesNothing) {
  // open_window is not used in this test, so it has to ask for the headless drivers itself.
  gltest::use_headless_drivers();
  ModulePtr<OpenGLDeviceC> device(new OpenGLDeviceC());
  // With no window there is no context of its own to make current, so these three calls must
  // return quietly.
  device->activate();
  device->present();
  device->release_device();
  FrameImageC frame;
  // The calls that can report a result must answer false, with no window to read from or switch.
  EXPECT_FALSE(device->capture_frame(frame));
  EXPECT_FALSE(device->set_windowed());
  EXPECT_FALSE(device->set_fullscreen(640, 480, 32));
}

}  // namespace
