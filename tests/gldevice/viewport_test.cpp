// The viewport's arithmetic and the device's letterboxing, without a window.
#include "gldevice/opengl_viewport.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animation/math/box2.h"
#include "gldevice/opengl_device.h"

namespace {

// The 4:3 shape that the windows below are fitted around.
const Box2C kReference(Vector2C(0.0f, 0.0f), Vector2C(640.0f, 480.0f));

Box2C box(float x0, float y0, float x1, float y1) {
  return Box2C(Vector2C(x0, y0), Vector2C(x1, y1));
}

// A device with no window: set_size only does arithmetic then.
class LetterboxTest : public ::testing::Test {
 protected:
  // Layout and reference layout start out equal, so a change of the layout after set_size comes
  // from the letterboxing alone.
  void SetUp() override {
    device_.reset(new OpenGLDeviceC());
    viewport()->set_layout(kReference);
    viewport()->set_reference_layout(kReference);
  }
  OpenGLViewportC* viewport() { return device_->get_viewport(); }
  ModulePtr<OpenGLDeviceC> device_;
};

// A window size in pixels and the layout that set_size should produce for it, in layout units.
struct LetterboxCase {
  int width, height;
  Box2C expected;
};

TEST_F(LetterboxTest, LayoutCentredWithMarginsWhereThereIsRoom) {
  // The reference layout keeps its shape and the spare room is split evenly. For 1000 x 500 the
  // height fits, so the width is 480 x 1000 / 500 = 960 units, 320 more than 640, which puts 160
  // on each side: -160 to 800. For 640 x 640 the width fits and the height becomes 640 units, 160
  // more than 480, so 80 go above and below: -80 to 560.
  const LetterboxCase cases[] = {
      {1000, 500, box(-160, 0, 800, 480)},  // wider: margins left and right
      {640, 640, box(0, -80, 640, 560)},    // taller: margins top and bottom
      {640, 480, box(0, 0, 640, 480)},      // same shape: no margins
      {1280, 960, box(0, 0, 640, 480)},     // same shape, larger
  };
  for (const LetterboxCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    // One device goes through all the sizes, so margins from an earlier window must not carry over
    // into the next.
    device_->set_size(0, 0, c.width, c.height);
    const Box2C& layout = viewport()->get_layout();
    EXPECT_FLOAT_EQ(layout.min.x, c.expected.min.x);
    EXPECT_FLOAT_EQ(layout.min.y, c.expected.min.y);
    EXPECT_FLOAT_EQ(layout.max.x, c.expected.max.x);
    EXPECT_FLOAT_EQ(layout.max.y, c.expected.max.y);
    EXPECT_EQ(viewport()->get_width(), c.width);
    EXPECT_EQ(viewport()->get_height(), c.height);
    EXPECT_EQ(viewport()->get_reference_layout(), kReference);
  }
}

TEST_F(LetterboxTest, WideWindowConversionsAndScissor) {
  device_->set_size(0, 0, 1000, 500);
  // Layout x = 0 lies 160 units right of the window's edge, and 160 x 1000 / 960 = 166.67 pixels.
  const Vector2C origin = viewport()->layout_to_pixel(Vector2C(0.0f, 0.0f));
  EXPECT_NEAR(origin.x, 166.6667, 1e-3);
  EXPECT_NEAR(origin.y, 0.0, 1e-6);
  // Position and size are rounded separately. The width is 640 x 1000 / 960 = 666.67, which gives
  // 667, while the rounded edges 167 and 833 would be only 666 apart.
  const ScissorBoxC whole = viewport()->compute_scissor(kReference);
  EXPECT_EQ(whole, (ScissorBoxC{167, 0, 667, 500}));
}

TEST_F(LetterboxTest, NothingToLetterboxGivesZeroScales) {
  // A window of no pixels keeps the layout; its scales are zero.
  device_->set_size(0, 0, 0, 0);
  EXPECT_EQ(viewport()->get_layout(), kReference);
  // With zero scales, points all over the layout land on pixel (0, 0); no division by the window
  // size may happen.
  EXPECT_EQ(viewport()->layout_to_pixel(Vector2C(320.0f, 240.0f)), Vector2C(0.0f, 0.0f));
  // A negative width counts as no pixels, even though the height is usable.
  device_->set_size(0, 0, -20, 300);
  EXPECT_EQ(viewport()->layout_to_pixel_delta(Vector2C(10.0f, 10.0f)), Vector2C(0.0f, 0.0f));
  // A reference layout of no area cannot be letterboxed either.
  viewport()->set_reference_layout(box(5, 5, 5, 100));
  // Zero width but a height of 95: one empty side is enough to rule out letterboxing.
  viewport()->set_layout(box(5, 5, 5, 100));
  device_->set_size(0, 0, 800, 600);
  EXPECT_EQ(viewport()->get_layout(), box(5, 5, 5, 100));
  // Zero scales leave just the layout's minimum corner, here (5, 5), and not an infinite or
  // undefined value.
  EXPECT_EQ(viewport()->pixel_to_layout(Vector2C(400.0f, 300.0f)), Vector2C(5.0f, 5.0f));
  // Clipping to a reference layout without width leaves nothing of the rectangle.
  EXPECT_EQ(viewport()->compute_scissor(box(0, 0, 640, 480)).width, 0);
}

// Drives a viewport on its own, without a device, so pixel size and layout are set by hand and no
// letterboxing steps in.
class ViewportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    viewport_.reset(new OpenGLViewportC());
    viewport_->set_reference_layout(kReference);
  }
  ModulePtr<OpenGLViewportC> viewport_;
};

TEST_F(ViewportTest, StartsEmptyWithUnitScissorAndIdentityVolume) {
  EXPECT_EQ(viewport_->get_width(), 0);
  EXPECT_EQ(viewport_->get_vertical_scale(), 1.0f);
  EXPECT_EQ(viewport_->get_scissor_box(), (ScissorBoxC{0, 0, 1, 1}));
  EXPECT_EQ(viewport_->get_projection_kind(), PROJECTION_ORTHO);
  EXPECT_EQ(viewport_->get_projection_volume().left, -1.0);
  EXPECT_EQ(viewport_->get_projection_volume().z_far, 1.0);
  // The scales are zero before a size is set, so the pixel is ignored and the origin of the empty
  // layout comes back.
  EXPECT_EQ(viewport_->pixel_to_layout(Vector2C(10.0f, 10.0f)), Vector2C(0.0f, 0.0f));
  EXPECT_EQ(viewport_->get_super_class_id(), SuperClassIdC(SUPERCLASS_VIEWPORT));
  EXPECT_EQ(viewport_->get_class_id(), ClassIdentifierC(0, 10001));
  EXPECT_STREQ(viewport_->get_class_name(), "OpenGL Viewport");
  EXPECT_FALSE(viewport_->is_device());
  // The viewport does not hand itself out through the query, although it is of that superclass;
  // owners such as the device and the buffer answer it.
  EXPECT_EQ(viewport_->query_interface(SuperClassIdC(SUPERCLASS_VIEWPORT)), nullptr);
}

TEST_F(ViewportTest, ConversionsRoundTripAndUseTheLayoutOrigin) {
  viewport_->set_viewport(0, 0, 800, 400);
  viewport_->set_layout(box(-100, 50, 300, 250));  // 2 pixels per unit both ways
  EXPECT_EQ(viewport_->layout_to_pixel(Vector2C(-100.0f, 50.0f)), Vector2C(0.0f, 0.0f));
  // The layout's minimum is subtracted before scaling: (0 + 100) x 2 = 200 and (100 - 50) x 2 =
  // 100.
  EXPECT_EQ(viewport_->layout_to_pixel(Vector2C(0.0f, 100.0f)), Vector2C(200.0f, 100.0f));
  EXPECT_EQ(viewport_->pixel_to_layout(Vector2C(200.0f, 100.0f)), Vector2C(0.0f, 100.0f));
  // Deltas are only scaled. The layout origin plays no part and the sign is kept.
  EXPECT_EQ(viewport_->layout_to_pixel_delta(Vector2C(3.0f, -4.0f)), Vector2C(6.0f, -8.0f));
  EXPECT_EQ(viewport_->pixel_to_layout_delta(Vector2C(6.0f, -8.0f)), Vector2C(3.0f, -4.0f));
  // Values that are not exact in single precision go through doubles.
  viewport_->set_viewport(0, 0, 1000, 500);
  viewport_->set_layout(box(-160, 0, 800, 480));
  // The scale 1000 / 960 has no exact binary form, so the way there and back is compared with a
  // tolerance.
  const Vector2C back =
      viewport_->pixel_to_layout(viewport_->layout_to_pixel(Vector2C(123.25f, 77.5f)));
  EXPECT_NEAR(back.x, 123.25, 1e-4);
  EXPECT_NEAR(back.y, 77.5, 1e-4);
}

TEST_F(ViewportTest, OnePixelOrEmptyLayoutGivesZeroScales) {
  // Layouts and sizes are paired by index: a window one pixel wide, then an empty width in a
  // window one pixel high, then an empty height in a normal window. One bad side zeroes both axes;
  // in the first case y maps to 0 as well, although 480 pixels are there.
  const Box2C layouts[] = {box(0, 0, 640, 480), box(0, 0, 0, 480), box(0, 7, 640, 7)};
  const int sizes[][2] = {{1, 480}, {640, 1}, {640, 480}};
  for (int i = 0; i < 3; ++i) {
    viewport_->set_viewport(0, 0, sizes[i][0], sizes[i][1]);
    viewport_->set_layout(layouts[i]);
    SCOPED_TRACE(i);
    EXPECT_EQ(viewport_->layout_to_pixel(Vector2C(100.0f, 100.0f)), Vector2C(0.0f, 0.0f));
    EXPECT_EQ(viewport_->pixel_to_layout(Vector2C(100.0f, 100.0f)), layouts[i].min);
  }
}

TEST_F(ViewportTest, ScissorIsClippedToTheReferenceLayout) {
  viewport_->set_viewport(10, 20, 640, 480);
  viewport_->set_layout(kReference);
  // Scale is 1 and the viewport starts at (10, 20). The rectangle is clipped to 640 x 480, then
  // moved by that origin. In "partly outside", x -50..100 becomes 0..100, so 10 and width 100, and
  // y 400..600 becomes 400..480, so 420 and height 80. A rectangle wholly outside collapses onto
  // the nearest edge with size 0, never a negative one. Mirrored corners are put in order first.
  struct {
    const char* what;
    Box2C rect;
    ScissorBoxC expected;
  } cases[] = {
      {"inside, offset by the viewport origin", box(100, 100, 200, 150), {110, 120, 100, 50}},
      {"partly outside", box(-50, 400, 100, 600), {10, 420, 100, 80}},
      {"wholly right of it", box(700, 0, 800, 100), {650, 20, 0, 100}},
      {"wholly below it", box(0, -100, 640, -10), {10, 20, 640, 0}},
      {"mirrored rectangle", box(200, 150, 100, 100), {110, 120, 100, 50}},
      {"halves round up", box(0.5f, 0.4f, 10.5f, 10.4f), {11, 20, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(viewport_->compute_scissor(c.rect), c.expected);
  }
}

TEST_F(ViewportTest, PerspectiveFollowsTheRectangleCentre) {
  // One pixel per unit; the middle pixel of 641 x 481 is at (320, 240).
  viewport_->set_viewport(0, 0, 641, 481);
  viewport_->set_layout(box(0, 0, 641, 481));
  const double m = 1.0;  // (641 - 1) / 640 pixels wide x tan(45 degrees) x near 1
  // The vertical extent follows the shape of the viewport in pixels, 481 / 641, and not that of
  // the rectangle, 480 / 640.
  const double l = 481.0 / 641.0;

  const ProjectionVolumeC centred =
      viewport_->compute_perspective(box(0, 0, 640, 480), 90.0f, 1.0f, 1.0f, 100.0f);
  // The rectangle's centre (320, 240) is the middle pixel, so the frustum is symmetric.
  EXPECT_NEAR(centred.left, -m, 1e-9);
  EXPECT_NEAR(centred.right, m, 1e-9);
  EXPECT_NEAR(centred.bottom, -m * l, 1e-9);
  EXPECT_NEAR(centred.top, m * l, 1e-9);
  EXPECT_EQ(centred.z_near, 1.0);
  EXPECT_EQ(centred.z_far, 100.0);

  // Centre on the left edge: the frustum runs from 0 to 2M.
  const ProjectionVolumeC left =
      viewport_->compute_perspective(box(-320, 0, 320, 480), 90.0f, 1.0f, 1.0f, 100.0f);
  // The centre now lies 320 pixels left of the middle pixel, which is M at this scale, so both
  // sides move by +M: -M becomes 0 and M becomes 2M.
  EXPECT_NEAR(left.left, 0.0, 1e-9);
  EXPECT_NEAR(left.right, 2.0 * m, 1e-9);

  // A narrower rectangle sees the same field of view over fewer pixels.
  const ProjectionVolumeC narrow =
      viewport_->compute_perspective(box(160, 0, 480, 480), 90.0f, 1.0f, 1.0f, 100.0f);
  // The same 90 degrees now span 320 pixels, so the whole viewport covers 640 / 320 = 2 times as
  // much.
  EXPECT_NEAR(narrow.right, 2.0 * m, 1e-9);

  // The vertical scale and the aspect stretch the vertical extent.
  viewport_->set_vertical_scale(2.0f);
  const ProjectionVolumeC tall =
      viewport_->compute_perspective(box(0, 0, 640, 480), 90.0f, 1.5f, 1.0f, 100.0f);
  // Vertical scale 2.0 times aspect 1.5 gives the factor 3; the horizontal extent has no part in
  // it.
  EXPECT_NEAR(tall.top, m * l * 3.0, 1e-9);
}

TEST_F(ViewportTest, OrthoMapsTheRectangleAndExtendsToTheLayout) {
  viewport_->set_viewport(0, 0, 640, 480);
  viewport_->set_layout(kReference);
  // The rectangle becomes the unit square, y up.
  const ProjectionVolumeC unit = viewport_->compute_ortho(kReference, 0, 1, 1, 0, -1, 1);
  // The third number passed ends up as the top and the fourth as the bottom, so 1, 0 puts y = 1 at
  // the top.
  EXPECT_DOUBLE_EQ(unit.left, 0.0);
  EXPECT_DOUBLE_EQ(unit.right, 1.0);
  EXPECT_DOUBLE_EQ(unit.bottom, 0.0);
  EXPECT_DOUBLE_EQ(unit.top, 1.0);
  // A quarter of the layout: the volume grows to keep the rectangle at 0..1.
  const ProjectionVolumeC part =
      viewport_->compute_ortho(box(160, 120, 480, 360), 0, 1, 1, 0, -1, 1);
  // The rectangle is 320 of 640 pixels wide and stands for one unit. The 160 pixels on either side
  // are half a unit each, hence -0.5 and 1.5; vertically 120 of 240 gives the same.
  EXPECT_DOUBLE_EQ(part.left, -0.5);
  EXPECT_DOUBLE_EQ(part.right, 1.5);
  EXPECT_DOUBLE_EQ(part.bottom, -0.5);
  EXPECT_DOUBLE_EQ(part.top, 1.5);
  // Top before bottom: swapping them flips y.
  const ProjectionVolumeC flipped = viewport_->compute_ortho(kReference, 0, 1, 0, 1, -1, 1);
  EXPECT_DOUBLE_EQ(flipped.bottom, 1.0);
  EXPECT_DOUBLE_EQ(flipped.top, 0.0);
}

TEST_F(ViewportTest, ReferenceLayoutDoesNotChangeTheScales) {
  viewport_->set_viewport(0, 0, 640, 480);
  viewport_->set_layout(kReference);
  const Vector2C before = viewport_->layout_to_pixel(Vector2C(100.0f, 100.0f));
  viewport_->set_reference_layout(box(0, 0, 10, 10));
  // If the scales came from the reference layout, 10 units would now span 640 pixels and the point
  // would move to (6400, 4800).
  EXPECT_EQ(viewport_->layout_to_pixel(Vector2C(100.0f, 100.0f)), before);
}

}  // namespace
