// The player effect's drawing, for real, on Mesa's software renderer: one small scene
// seen straight on (camera 10 units in front of a 2 x 2 quad) in each drawing mode.
#include "tests/wzr/effect/effect_fixture.h"
#include "tests/wzr/effect/scene_text.h"

namespace wzrtest {
namespace {

using gltest::describe;
using gltest::pixel_at;
using gltest::rgb;

const int kCx = kWidth / 2;
const int kCy = kHeight / 2;

std::string one_quad_scene(const QuadText& q = {}, const MaterialText& m = {}) {
  return header() + materials({m}) + camera("Cam", 0, -10, 0, 0, 0, 0) + light("Lamp", 0, -10, 0) +
         quad(q);
}

class RenderModesTest : public EffectFixture {};

TEST_F(RenderModesTest, MaterialModeLitColourAtTheCentre) {
  load_scene(one_quad_scene());
  set_mode(3);
  const FrameImageC frame = render();
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  // Light at the eye, face towards it: diffuse 0.8, 0.2, 0.2 times N.L = 1; black
  // ambient and specular tracks.
  const gltest::Rgba centre = pixel_at(frame, kCx, kCy);
  EXPECT_TRUE(near_colour(centre, rgb(204, 51, 51), 3)) << describe(centre);
  EXPECT_TRUE(near_colour(pixel_at(frame, 5, 5), kBackground)) << describe(pixel_at(frame, 5, 5));
}

}  // namespace
}  // namespace wzrtest
