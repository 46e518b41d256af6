// The item kinds drawn by the player effect on Mesa's software renderer, with the
// kinds' default values (nodes without custom attributes). The camera looks along +y
// with a 45 degree field of view over 320 pixels: one unit at distance d spans
// 160 / (d × tan 22.5°) pixels.
#include <cmath>

#include "tests/wzr/effect/effect_fixture.h"
#include "tests/support/scene_text.h"
#include "tests/wzr/effect/test_image.h"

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

// No points, and nothing else: the mesh is not drawn either.
TEST_F(ItemKindsDrawTest, PointCloudOfDensityZeroDrawsNothing) {
  QuadText q;
  q.name = "pnoise->Empty";
  q.half = 20.0f;
  q.extra = custom_attributes({{"density", "TYPE_INT", 0}});
  load_scene(scene_of(quad(q), 100, 1000));
  const FrameImageC frame = render();
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_EQ(lit_pixels(frame).count, 0);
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

QuadText kind_quad(const std::string& name, const std::vector<AttributeText>& attributes) {
  QuadText q;
  q.name = name;
  q.extra = custom_attributes(attributes);
  return q;
}

// Colour on paints every corner of every billboard in the attribute colour, over the
// mesh's own vertex colours; size_x and size_y set the half width and height.
TEST_F(ItemKindsDrawTest, BillboardColourOnOverridesTheMeshColours) {
  QuadText q = kind_quad("billboard->Flares", {{"color_on", "TYPE_BOOL", 1},
                                               {"COLOR_", "TYPE_COLOR", 0, {1, 0, 0}},
                                               {"size_x", "TYPE_FLOAT", 50},
                                               {"size_y", "TYPE_FLOAT", 100}});
  q.half = 200.0f;
  q.vertex_colours = true;
  q.vertex_colour = {0, 0, 1};
  load_scene(scene_of(quad(q), 2000, 5000));
  set_mode(6);
  const FrameImageC frame = render();
  const float unit = pixels_per_unit(2000);
  const int d = static_cast<int>(std::lround(200.0f * unit));
  for (const auto& [dx, dy] : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}}) {
    const int x = kWidth / 2 + dx * d;
    const int y = kHeight / 2 + dy * d;
    EXPECT_TRUE(near_colour(pixel_at(frame, x, y), rgb(255, 0, 0))) << describe(pixel_at(frame, x, y));
    // 50 units wide (9.7 pixels each side), 100 high (19.3).
    EXPECT_TRUE(near_colour(pixel_at(frame, x, y + 15), rgb(255, 0, 0)));
    EXPECT_TRUE(near_colour(pixel_at(frame, x + 13, y), kBackground));
  }
}

// A wave of wavelength 8 and height 0.5 along x shears the 2 x 2 quad: its top edge
// rises to the right (z 0.65 at x = -1, 1.35 at x = 1). Function 3 with the same
// parameters draws the quad as it is.
TEST_F(ItemKindsDrawTest, WarpWaveMovesTheVerticesAndOtherFunctionsDoNot) {
  const std::vector<AttributeText> wave = {{"_function", "TYPE_INT", 2},
                                           {"_param01", "TYPE_FLOAT", 0.5f},
                                           {"_param02", "TYPE_FLOAT", 8},
                                           {"_speed", "TYPE_FLOAT", 0}};
  load_scene(scene_of(quad(kind_quad("warp->Sea", wave)), 10, 100));
  const FrameImageC warped = render(300);
  load_scene(scene_of(quad(QuadText{}), 10, 100));
  const FrameImageC plain = render(300);
  // Right, just above the plain top edge (y 158.6): inside the raised quad.
  EXPECT_TRUE(near_colour(pixel_at(warped, 190, 164), kDiffuse)) << describe(pixel_at(warped, 190, 164));
  EXPECT_TRUE(near_colour(pixel_at(plain, 190, 164), kBackground));
  // Left, just below the plain top edge: above the lowered top of the warped quad.
  EXPECT_TRUE(near_colour(pixel_at(warped, 130, 153), kBackground)) << describe(pixel_at(warped, 130, 153));
  EXPECT_TRUE(near_colour(pixel_at(plain, 130, 153), kDiffuse));

  std::vector<AttributeText> other = wave;
  other[0].value = 3;
  load_scene(scene_of(quad(kind_quad("warp->Sea", other)), 10, 100));
  EXPECT_EQ(render(300).rgba, plain.rgba);
}

// Marker types 0 to 7 in green at every corner of the quad; type 8 draws nothing and
// still leaves the attribute stack as it was.
TEST_F(ItemKindsDrawTest, CrossArrayMarkerTypes) {
  struct Case {
    i32 type;
    int min_lit, max_lit;
  };
  // Size 0.25 units is 9.7 pixels at distance 10; four corners each. The markers' xy
  // plane holds the view direction (y), so lines along y shrink to a pixel or two.
  const Case cases[] = {
      {0, 4, 8},      // a point
      {1, 60, 90},    // a dash of 19 pixels
      {2, 100, 180},  // dashes along x and z
      {3, 120, 180},  // a square seen edge on: two dashes at two depths
      {4, 500, 800},  // a cube seen face on: its near and far squares
      {5, 60, 120},   // a dash, barbs along the view
      {6, 100, 180},  // two diagonals
      {7, 60, 120},   // two half diagonals
      {8, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    load_scene(scene_of(quad(kind_quad("crossarray->Marks",
                                       {{"type_", "TYPE_INT", static_cast<float>(c.type)},
                                        {"size_", "TYPE_FLOAT", 0.25f},
                                        {"color_", "TYPE_COLOR", 0, {0, 1, 0}}})),
                        10, 100));
    open_frame();
    GLint before = 0;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &before);
    effect_->eval_state(0, &devices_, &time_base_);
    GLint after = -1;
    glGetIntegerv(GL_ATTRIB_STACK_DEPTH, &after);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    const FrameImageC frame = close_frame();
    EXPECT_EQ(after, before);
    int lit = 0;
    int green = 0;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const Rgba p = pixel_at(frame, x, y);
        lit += near_colour(p, kBackground) ? 0 : 1;
        green += near_colour(p, rgb(0, 255, 0)) ? 1 : 0;
      }
    }
    EXPECT_GE(lit, c.min_lit);
    EXPECT_LE(lit, c.max_lit);
    EXPECT_EQ(green, lit);
  }
}

// Drawing mode 4 draws every node twice (outline, then fill): a stream's second pass
// lands on the first, so its outline adds only edge pixels to what the fill covers.
TEST_F(ItemKindsDrawTest, StreamDrawnTwiceInCartoonModeLandsInTheSamePlaces) {
  QuadText q = kind_quad("stream->Sparks", {{"size_x", "TYPE_INT", 1},
                                            {"size_y", "TYPE_INT", 1},
                                            {"threads", "TYPE_INT", 3},
                                            {"flares", "TYPE_INT", 6},
                                            {"length_", "TYPE_FLOAT", 8}});
  // The flares gather around (-5, -5) across and climb z: moved to face the camera
  // 40 units away.
  q.x = 5.0f;
  q.y = 5.0f;
  q.z = -2.5f;
  load_scene(scene_of(quad(q), 40, 200));
  set_mode(3);
  const FrameImageC once = render(1000);
  EXPECT_EQ(render(1000).rgba, once.rgba);
  set_mode(4);
  const FrameImageC twice = render(1000);
  int lit_once = 0, lit_twice = 0, strays = 0;
  for (int y = 1; y + 1 < kHeight; ++y) {
    for (int x = 1; x + 1 < kWidth; ++x) {
      const bool on_once = !near_colour(pixel_at(once, x, y), kBackground);
      const bool on_twice = !near_colour(pixel_at(twice, x, y), kBackground);
      lit_once += on_once ? 1 : 0;
      lit_twice += on_twice ? 1 : 0;
      EXPECT_TRUE(!on_once || on_twice) << x << "," << y;
      if (on_twice && !on_once) {
        // An outline pixel: next to the fill.
        bool near_fill = false;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            near_fill = near_fill || !near_colour(pixel_at(once, x + dx, y + dy), kBackground);
          }
        }
        strays += near_fill ? 0 : 1;
      }
    }
  }
  EXPECT_GT(lit_once, 200);
  EXPECT_GE(lit_twice, lit_once);
  EXPECT_EQ(strays, 0);
}

// The textured item brings the attribute's image to the file's local time and binds
// it; without the attribute the quad keeps the mode's texture state (none here).
TEST_F(ItemKindsDrawTest, TexturedItemBindsTheAttributeImage) {
  ModulePtr<TestImageC> image(new TestImageC({0, 255, 255, 255}));
  host_.handles["maps/screen.png"].reset(FileHandleC::create_new(image.get(), 0));
  QuadText q = kind_quad("texture->Screen",
                         {{"texture", "TYPE_TEXMAP", 0, {}, "maps/screen.png"}});
  q.texture_vertices = true;
  MaterialText white;
  white.diffuse = {1, 1, 1};
  load_scene(header() + materials({white}) + camera("Cam", 0, -10, 0, 0, 0, 0) + quad(q));
  for (i32 mode : {3, 8}) {
    SCOPED_TRACE(mode);
    set_mode(mode);
    image->bind_count = 0;
    image->eval_count = 0;
    const FrameImageC frame = render(700);
    EXPECT_TRUE(near_colour(pixel_at(frame, kWidth / 2, kHeight / 2), rgb(0, 255, 255)))
        << describe(pixel_at(frame, kWidth / 2, kHeight / 2));
    EXPECT_GE(image->eval_count, 1);
    EXPECT_EQ(image->last_eval_time, 700);
    EXPECT_GE(image->bind_count, 1);
    EXPECT_EQ(image->last_device, device_);
    EXPECT_EQ(image->last_mode, 40);
  }
  QuadText bare;
  bare.name = "texture->Bare";
  load_scene(header() + materials({white}) + camera("Cam", 0, -10, 0, 0, 0, 0) + quad(bare));
  set_mode(3);
  EXPECT_TRUE(near_colour(pixel_at(render(), kWidth / 2, kHeight / 2), kWhite));
  host_.handles["maps/screen.png"]->set_importable(nullptr);
}

}  // namespace
}  // namespace wzrtest
