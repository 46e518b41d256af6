// The item kinds drawn by the player effect on Mesa's software renderer, with the
// kinds' default values (nodes without custom attributes). The camera looks along +y
// with a 45 degree field of view over 320 pixels: one unit at distance d spans
// 160 / (d × tan 22.5°) pixels.
#include <cmath>

#include "tests/wzr/effect/effect_fixture.h"
#include "tests/wzr/effect/scene_text.h"

namespace wzrtest {
namespace {

using gltest::describe;
using gltest::pixel_at;
using gltest::rgb;
using gltest::Rgba;

const Rgba kWhite = rgb(255, 255, 255);
const Rgba kBlue = rgb(0, 0, 255);
const Rgba kDiffuse = rgb(204, 51, 51);

float pixels_per_unit(float distance) { return 160.0f / (distance * std::tan(0.3926991f)); }

std::string scene_of(const std::string& nodes, float distance, float far_plane) {
  return header() + materials({MaterialText{}}) +
         camera("Cam", 0, -distance, 0, 0, 0, 0, 0.0f, far_plane) + nodes;
}

class ItemKindsDrawTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    set_lighting(0);
    set_mode(3);
  }

  // Pixels that are not background, with the box they fall in.
  struct Lit {
    int count = 0, min_x = kWidth, max_x = -1, min_y = kHeight, max_y = -1;
    int white = 0;
  };
  static Lit lit_pixels(const FrameImageC& frame) {
    Lit lit;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba p = pixel_at(frame, x, y);
        if (near_colour(p, kBackground)) {
          continue;
        }
        ++lit.count;
        lit.white += near_colour(p, kWhite) ? 1 : 0;
        lit.min_x = std::min(lit.min_x, x);
        lit.max_x = std::max(lit.max_x, x);
        lit.min_y = std::min(lit.min_y, y);
        lit.max_y = std::max(lit.max_y, y);
      }
    }
    return lit;
  }
};

// Turned a quarter about x, the cloud's xy plane faces the camera 400 units away.
TEST_F(ItemKindsDrawTest, StarsWithoutAttributesAreTheSameHundredWhitePointsInEveryFrame) {
  QuadText q;
  q.name = "PNOISE->Stars";
  q.half = 20.0f;  // the mesh, if it were drawn, would fill the centre
  q.tm = node_tm(0, 0, 0, 1, 0, 0, 1.5707963f);
  load_scene(scene_of(quad(q), 400, 1000));
  const FrameImageC first = render(0);
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  const Lit lit = lit_pixels(first);
  // A few of the hundred may share a pixel.
  EXPECT_GE(lit.count, 95);
  EXPECT_LE(lit.count, 100);
  EXPECT_EQ(lit.white, lit.count);
  const float reach = 100.0f * pixels_per_unit(400);
  EXPECT_GE(lit.min_x, std::floor(kWidth / 2 - reach) - 1);
  EXPECT_LE(lit.max_x, std::ceil(kWidth / 2 + reach) + 1);
  EXPECT_GE(lit.min_y, std::floor(kHeight / 2 - reach) - 1);
  EXPECT_LE(lit.max_y, std::ceil(kHeight / 2 + reach) + 1);
  // Spread over the square, not bunched in the middle.
  EXPECT_LT(lit.min_x, kWidth / 2 - reach / 2);
  EXPECT_GT(lit.max_x, kWidth / 2 + reach / 2);
  // Later frames, and frames after other scattering, are the same.
  EXPECT_EQ(render(2048).rgba, first.rgba);
  EXPECT_EQ(render(100000).rgba, first.rgba);
}

// A 400-unit quad 2000 units away: its corners 38.6 pixels from the centre each carry a
// 200-unit billboard (38.6 pixels across). The mesh has one colour for four vertices:
// vertex 0 takes it, the others are white.
TEST_F(ItemKindsDrawTest, BillboardsAtEveryVertexWithTheMeshColoursOrWhite) {
  QuadText q;
  q.name = "billboard->Flares";
  q.half = 200.0f;
  q.vertex_colours = true;
  q.vertex_colour = {0, 0, 1};
  load_scene(scene_of(quad(q), 2000, 5000));
  set_mode(6);  // the array's colours, unlit
  const FrameImageC frame = render();
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  const int d = static_cast<int>(std::lround(200.0f * pixels_per_unit(2000)));
  struct Corner {
    int dx, dy;
    Rgba colour;
  };
  const Corner corners[] = {{-1, -1, kBlue}, {1, -1, kWhite}, {1, 1, kWhite}, {-1, 1, kWhite}};
  for (const Corner& c : corners) {
    const int x = kWidth / 2 + c.dx * d;
    const int y = kHeight / 2 + c.dy * d;
    for (const auto& [ox, oy] : {std::pair{0, 0}, std::pair{15, 15}, std::pair{-15, -15}}) {
      const Rgba p = pixel_at(frame, x + ox, y + oy);
      EXPECT_TRUE(near_colour(p, c.colour)) << x + ox << "," << y + oy << " " << describe(p);
    }
    // Just outside the billboard's 19-pixel half width.
    EXPECT_TRUE(near_colour(pixel_at(frame, x + 22, y), kBackground));
  }
  // The mesh's own face is not drawn.
  EXPECT_TRUE(near_colour(pixel_at(frame, kWidth / 2, kHeight / 2), kBackground));
}

TEST_F(ItemKindsDrawTest, WarpWithoutAttributesDrawsTheMeshUnchanged) {
  QuadText plain;
  load_scene(scene_of(quad(plain), 10, 100));
  const FrameImageC expected = render(500);
  ASSERT_TRUE(near_colour(pixel_at(expected, kWidth / 2, kHeight / 2), kDiffuse));
  QuadText warp;
  warp.name = "warp->Sea";
  load_scene(scene_of(quad(warp), 10, 100));
  EXPECT_EQ(render(500).rgba, expected.rgba);
}

// Type 0 marks every face corner with a point: the quad's four corners, 38.6 pixels
// from the centre.
TEST_F(ItemKindsDrawTest, CrossArrayWithoutAttributesMarksEveryCornerWithAPoint) {
  QuadText q;
  q.name = "crossarray->Marks";
  load_scene(scene_of(quad(q), 10, 100));
  const FrameImageC frame = render();
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  const Lit lit = lit_pixels(frame);
  EXPECT_GE(lit.count, 4);
  EXPECT_LE(lit.count, 8);
  EXPECT_EQ(lit.white, lit.count);
  const float d = pixels_per_unit(10);
  EXPECT_NEAR(lit.min_x, kWidth / 2 - d, 1.5);
  EXPECT_NEAR(lit.max_x, kWidth / 2 + d, 1.5);
  EXPECT_NEAR(lit.min_y, kHeight / 2 - d, 1.5);
  EXPECT_NEAR(lit.max_y, kHeight / 2 + d, 1.5);
}

// The kinds that draw on their own push and pop OpenGL's attributes; the others leave
// the stack alone. In every mode that calls them.
TEST_F(ItemKindsDrawTest, KindsLeaveTheAttributeStackAsTheyFoundIt) {
  for (const char* name : {"stream->S", "PNOISE->P", "crossarray->C", "billboard->B", "warp->W",
                           "texture->T"}) {
    QuadText q;
    q.name = name;
    load_scene(scene_of(quad(q), 10, 100));
    for (i32 mode = 0; mode <= 8; ++mode) {
      SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
      set_mode(mode);
      open_frame();
      GLint before = 0;
      glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &before);
      effect_->eval_state(0, &devices_, &time_base_);
      GLint after = -1;
      glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &after);
      EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
      close_frame();
      EXPECT_EQ(after, before);
    }
  }
}

}  // namespace
}  // namespace wzrtest
