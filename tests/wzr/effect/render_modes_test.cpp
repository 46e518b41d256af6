// The player effect's drawing, for real, on Mesa's software renderer. The scenes are
// seen straight on: the camera stands 10 units in front (-y) of 2 x 2 quads in the xz
// plane, with a 45 degree field of view over the 320 pixels of the layout, so one unit
// at distance 10 is 38.6 pixels and the quad spans x 121..199, y 81..159.
#include <cmath>

#include "tests/wzr/effect/effect_fixture.h"
#include "tests/support/scene_text.h"
#include "tests/wzr/effect/test_image.h"
#include "wzr/scene/light.h"
#include "wzr/scene/scene_item.h"

namespace wzrtest {
namespace {

using gltest::describe;
using gltest::pixel_at;
using gltest::rgb;
using gltest::Rgba;

constexpr int kCx = kWidth / 2;
constexpr int kCy = kHeight / 2;
const Rgba kDiffuse = rgb(204, 51, 51);     // the material's 0.8, 0.2, 0.2
const Rgba kNodeWire = rgb(0, 255, 0);      // the quad's own wire colour
const Rgba kEffectWire = rgb(255, 0, 255);  // the effect's "Wireframe Color"
const Rgba kVertexColour = rgb(0, 0, 255);

std::string one_quad_scene(const QuadText& q = {}, const MaterialText& m = {}) {
  return header() + materials({m}) + camera("Cam", 0, -10, 0, 0, 0, 0) + light("Lamp", 0, -10, 0) +
         quad(q);
}

class RenderModesTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    set_colour(effect_->get_attribute_gizmo(), AttributeGizmoC::WIREFRAME_COLOR,
               ColorC(1.0f, 0.0f, 1.0f, 1.0f));
  }
};

struct CentreCase {
  const char* what;
  i32 mode;
  i32 lighting;
  bool vertex_colours;
  Rgba expected;
};

TEST_F(RenderModesTest, FilledModesColourTheCentre) {
  const CentreCase cases[] = {
      // Lit by a light at the eye, the face turned to it: diffuse times N.L = 1.
      {"material, lit", 3, 1, false, kDiffuse},
      {"material, unlit", 3, 0, false, kDiffuse},
      {"cartoon fill", 4, 0, false, kDiffuse},
      {"flat, lit", 5, 1, false, kDiffuse},
      {"flat, unlit", 5, 0, false, kDiffuse},
      // The array's colours drive ambient and diffuse through GL_COLOR_MATERIAL.
      {"material + vertex colour, lit", 6, 1, true, kVertexColour},
      {"material + vertex colour, unlit", 6, 0, true, kVertexColour},
      {"vertex colour", 7, 0, true, kVertexColour},
      {"vertex colour, lit", 7, 1, true, kVertexColour},
      {"vertex colour without colours: diffuse", 7, 0, false, kDiffuse},
      {"diffuse + opacity", 8, 0, false, kDiffuse},
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.what);
    QuadText q;
    q.vertex_colours = c.vertex_colours;
    load_scene(one_quad_scene(q));
    set_mode(c.mode);
    set_lighting(c.lighting);
    const FrameImageC frame = render();
    EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
    const Rgba centre = pixel_at(frame, 140, 130);
    EXPECT_TRUE(near_colour(centre, c.expected, 3)) << describe(centre);
    EXPECT_TRUE(near_colour(pixel_at(frame, 5, 5), kBackground));
    EXPECT_TRUE(near_colour(pixel_at(frame, 115, 130), kBackground));  // just left of the quad
  }
}

// Row 120 crosses the left edge, the diagonal and the right edge of the quad.
TEST_F(RenderModesTest, WireframesUseTheNodeColourInMode0AndTheEffectColourInMode1) {
  load_scene(one_quad_scene());
  set_lighting(0);
  set_mode(0);
  FrameImageC frame = render();
  EXPECT_GE(count_in_row(frame, kCy, 100, 220, kNodeWire), 3);
  EXPECT_EQ(count_in_row(frame, kCy, 100, 220, kEffectWire), 0);
  EXPECT_TRUE(near_colour(pixel_at(frame, 140, 130), kBackground));  // inside, off the lines

  set_mode(1);
  frame = render();
  EXPECT_GE(count_in_row(frame, kCy, 100, 220, kEffectWire), 3);
  EXPECT_EQ(count_in_row(frame, kCy, 100, 220, kNodeWire), 0);
  EXPECT_TRUE(near_colour(pixel_at(frame, 140, 130), kBackground));
}

// The fill is pushed behind the outline by the Render gizmo's polygon offset, which
// works once "Polygon Offset Fill" is switched on.
TEST_F(RenderModesTest, CartoonOutlinesTheFillInTheNodeWireColour) {
  load_scene(one_quad_scene());
  set_lighting(0);
  set_mode(4);
  set_int(effect_->get_render_gizmo(), RenderGizmoC::POLYGON_OFFSET_FILL, 1);
  const FrameImageC frame = render();
  EXPECT_GE(count_in_row(frame, kCy, 100, 220, kNodeWire), 3);
  EXPECT_TRUE(near_colour(pixel_at(frame, 140, 130), kDiffuse)) << describe(pixel_at(frame, 140, 130));
}

// A larger quad 15 units away, shifted right: its left edge runs at x = 147 through the
// near quad's inside, above the near quad's own diagonal.
class HiddenLineTest : public RenderModesTest {
 protected:
  void SetUp() override {
    RenderModesTest::SetUp();
    QuadText near_quad;
    QuadText far_quad;
    far_quad.name = "Far";
    far_quad.x = 1.5f;
    far_quad.y = 5.0f;
    far_quad.half = 2.0f;
    load_scene(header() + materials({MaterialText{}}) + camera("Cam", 0, -10, 0, 0, 0, 0) +
               quad(near_quad) + quad(far_quad));
    set_lighting(0);
  }

  int far_edge_pixels(const FrameImageC& frame) {
    int count = 0;
    for (int y = 115; y <= 150; ++y) {
      count += count_in_row(frame, y, 144, 150, kEffectWire);
    }
    return count;
  }
};

TEST_F(HiddenLineTest, Mode2HidesLinesBehindFacesAndMode1DoesNot) {
  set_mode(1);
  EXPECT_GT(far_edge_pixels(render()), 20);
  set_mode(2);
  const FrameImageC frame = render();
  EXPECT_EQ(far_edge_pixels(frame), 0);
  // The hiding fill writes depth only.
  EXPECT_TRUE(near_colour(pixel_at(frame, 140, 130), kBackground));
  EXPECT_GE(count_in_row(frame, kCy, 100, 140, kEffectWire), 1);  // the near quad's own edge
}

TEST_F(HiddenLineTest, Mode2ShowsHiddenLinesWhenDepthTestingIsOff) {
  set_int(effect_->get_render_gizmo(), RenderGizmoC::DEPTH_TEST, 0);
  set_mode(2);
  EXPECT_GT(far_edge_pixels(render()), 20);
}

TEST_F(RenderModesTest, WireColourAlphaScalesTheOpacityOfEverything) {
  load_scene(one_quad_scene());
  set_lighting(0);
  set_mode(3);
  set_int(effect_->get_render_gizmo(), RenderGizmoC::BLENDING, 1);  // src alpha, 1 - src alpha
  set_colour(effect_->get_attribute_gizmo(), AttributeGizmoC::WIREFRAME_COLOR,
             ColorC(1.0f, 1.0f, 1.0f, 0.5f));
  const FrameImageC frame = render(0, ColorC(0.0f, 0.0f, 1.0f, 1.0f));
  const Rgba centre = pixel_at(frame, 140, 130);
  EXPECT_TRUE(near_colour(centre, rgb(102, 25, 153), 3)) << describe(centre);
}

TEST_F(RenderModesTest, TexturesComeFromTheImageImporterWhenTheMeshHasTextureCoordinates) {
  MaterialText m;
  m.diffuse = {1.0f, 1.0f, 1.0f};
  m.bitmap = "maps/cyan.png";
  QuadText textured;
  textured.texture_vertices = true;
  QuadText plain;
  plain.name = "Plain";
  plain.x = 3.0f;  // at x 237..315 on screen
  load_scene(header() + materials({m}) + camera("Cam", 0, -10, 0, 0, 0, 0) + quad(textured) +
             quad(plain));
  ModulePtr<TestImageC> image(new TestImageC({0, 255, 255, 255}));
  ASSERT_EQ(host_.handles.count("maps/cyan.png"), 1u);
  host_.handles["maps/cyan.png"]->set_importable(image.get());
  set_lighting(0);

  struct TextureCase {
    i32 mode;
    Rgba plain;  // the quad without texture coordinates
  };
  // Mode 8 binds the image also for a mesh without texture coordinates: the whole
  // quad then takes the texel at (0, 0).
  for (const TextureCase& c : {TextureCase{3, rgb(255, 255, 255)}, TextureCase{5, rgb(255, 255, 255)},
                               TextureCase{8, rgb(0, 255, 255)}}) {
    SCOPED_TRACE(c.mode);
    set_mode(c.mode);
    image->bind_count = 0;
    const FrameImageC frame = render();
    EXPECT_TRUE(near_colour(pixel_at(frame, 140, 130), rgb(0, 255, 255))) << describe(pixel_at(frame, 140, 130));
    EXPECT_TRUE(near_colour(pixel_at(frame, 276, 130), c.plain)) << describe(pixel_at(frame, 276, 130));
    EXPECT_GE(image->bind_count, 1);
    EXPECT_EQ(image->last_mode, 40);
    EXPECT_EQ(image->last_device, device_);
  }
  host_.handles["maps/cyan.png"]->set_importable(nullptr);
}

TEST_F(RenderModesTest, LinearFogReachesItsColourAtTheFarEnd) {
  load_scene(one_quad_scene());
  set_lighting(0);
  set_mode(3);
  FogGizmoC* fog = effect_->get_fog_gizmo();
  set_colour(fog, FogGizmoC::COLOR, ColorC(0.0f, 1.0f, 0.0f, 1.0f));
  set_float(fog, FogGizmoC::START, 1.0f);
  set_float(fog, FogGizmoC::END, 8.0f);  // the quad is 10 away: all fog

  set_int(fog, FogGizmoC::MODE, 0);
  EXPECT_TRUE(near_colour(pixel_at(render(), 140, 130), kDiffuse));
  set_int(fog, FogGizmoC::MODE, 1);
  EXPECT_TRUE(near_colour(pixel_at(render(), 140, 130), rgb(0, 255, 0), 3));
  EXPECT_EQ(effect_->get_fog_mode(), 0x2601);
  // GL_EXP2 with density 0.05 at distance 10: f = exp(-0.25).
  set_int(fog, FogGizmoC::MODE, 3);
  const Rgba exp2 = pixel_at(render(), kCx, kCy);
  EXPECT_EQ(effect_->get_fog_mode(), 0x0801);
  const double f = std::exp(-0.25);
  EXPECT_TRUE(near_colour(exp2, rgb(static_cast<std::uint8_t>(204 * f),
                                    static_cast<std::uint8_t>(51 * f + 255 * (1 - f)),
                                    static_cast<std::uint8_t>(51 * f)),
                          4))
      << describe(exp2);
}

// Near 2 puts the near plane at 3: a quad 2.5 away is cut off, one 3.5 away is drawn.
TEST_F(RenderModesTest, TheNearPlaneIsTheCameraNearValuePlusOne) {
  QuadText close_quad;
  close_quad.name = "Close";
  close_quad.x = -0.6f;
  close_quad.y = -7.5f;
  close_quad.half = 0.1f;
  QuadText farther;
  farther.name = "Farther";
  farther.x = 0.6f;
  farther.y = -6.5f;
  farther.half = 0.1f;
  for (float near_value : {2.0f, 0.0f}) {
    SCOPED_TRACE(near_value);
    load_scene(header() + materials({MaterialText{}}) +
               camera("Cam", 0, -10, 0, 0, 0, 0, near_value) + quad(close_quad) + quad(farther));
    set_lighting(0);
    set_mode(3);
    const FrameImageC frame = render();
    const Rgba close_pixel = pixel_at(frame, 67, kCy);  // 0.6 / 2.5 units off the axis
    EXPECT_TRUE(near_colour(close_pixel, near_value == 2.0f ? kBackground : kDiffuse))
        << describe(close_pixel);
    EXPECT_TRUE(near_colour(pixel_at(frame, 226, kCy), kDiffuse));
  }
}

TEST_F(RenderModesTest, MorphsMoveTheDrawnVertices) {
  // Two targets: the quad at half size 0.5 and at 1.5; the key weights move from the
  // first to the second over frames 0 to 10 (ticks 0 to 1600).
  QuadText q;
  q.extra =
      "\t*MORPH {\n\t\t*MORPH_NUMKEYS 2\n\t\t*MORPH_CONTROLER {\n"
      "\t\t\tk x y 0 0 0 0 0 0 0 0 1 0\n\t\t\tk x y 1600 0 0 0 0 0 0 0 0 1\n\t\t}\n"
      "\t\t*MORPH_VERTEX_LIST {\n\t\t\t*V 0 -0.5 0 -0.5\n\t\t\t*V 1 0.5 0 -0.5\n"
      "\t\t\t*V 2 0.5 0 0.5\n\t\t\t*V 3 -0.5 0 0.5\n\t\t}\n"
      "\t\t*MORPH_VERTEX_LIST {\n\t\t\t*V 0 -1.5 0 -1.5\n\t\t\t*V 1 1.5 0 -1.5\n"
      "\t\t\t*V 2 1.5 0 1.5\n\t\t\t*V 3 -1.5 0 1.5\n\t\t}\n\t}\n";
  load_scene(one_quad_scene(q));
  set_lighting(0);
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::FPS, 30);
  for (i32 mode : {3, 5}) {
    SCOPED_TRACE(mode);
    set_mode(mode);
    // 1.0 units right of the centre (x = 199): outside the small quad, inside the large one.
    EXPECT_TRUE(near_colour(pixel_at(render(0), 197, kCy), kBackground));
    EXPECT_TRUE(near_colour(pixel_at(render(683), 197, kCy), kDiffuse));  // frame 10 at 30 fps
    EXPECT_TRUE(near_colour(pixel_at(render(0), 197, kCy), kBackground));
  }
}

// Scene files turn nodes the way the modelling program's row-vector node matrices do.
// A bar along the node's +x, turned 90 degrees about y, must be drawn where the node
// matrix the reader built puts it.
TEST_F(RenderModesTest, RotationsTurnTheWayTheNodeMatrixDoes) {
  QuadText bar;
  bar.tm = node_tm(0, 0, 0, 0, 1, 0, 1.5707963f);
  bar.extra = "";
  std::string text = quad(bar);
  // Make the quad a bar from x 0 to 2, z -0.1 to 0.1.
  const std::string from = "*MESH_VERTEX 0 -1 0 -1\n\t\t\t*MESH_VERTEX 1 1 0 -1\n\t\t\t*MESH_VERTEX 2 1 0 1\n\t\t\t*MESH_VERTEX 3 -1 0 1";
  const std::string to = "*MESH_VERTEX 0 0 0 -0.1\n\t\t\t*MESH_VERTEX 1 2 0 -0.1\n\t\t\t*MESH_VERTEX 2 2 0 0.1\n\t\t\t*MESH_VERTEX 3 0 0 0.1";
  ASSERT_NE(text.find(from), std::string::npos);
  text.replace(text.find(from), from.size(), to);
  WzrImporterC* importer = load_scene(header() + materials({MaterialText{}}) +
                                      camera("Cam", 0, -10, 0, 0, 0, 0) + text);
  set_lighting(0);
  set_mode(3);
  const FrameImageC frame = render();
  const Matrix3C& matrix = importer->get_scenegraphitem(1)->get_node_matrix();
  // Where the node matrix sends the bar's far end (2, 0, 0): z is up on the screen.
  const float end_z = 2.0f * matrix.m[0].z;
  ASSERT_GT(std::fabs(end_z), 1.9f);
  const int y_end = kCy + static_cast<int>(end_z * 0.75f * 38.6f);  // 1.5 units along the bar
  const int y_other = kCy - static_cast<int>(end_z * 0.75f * 38.6f);
  EXPECT_TRUE(near_colour(pixel_at(frame, kCx, y_end), kDiffuse)) << describe(pixel_at(frame, kCx, y_end));
  EXPECT_TRUE(near_colour(pixel_at(frame, kCx, y_other), kBackground));
}

// Helpers nested deeper than OpenGL's model-view stack (32 on Mesa), each moving its
// children 0.02 to the right, with a quad at the bottom; a second root quad after them
// must not inherit anything.
TEST_F(RenderModesTest, TreesDeeperThanTheMatrixStackKeepTheirTransforms) {
  std::string text = header() + materials({MaterialText{}}) + camera("Cam", 0, -10, 0, 0, 0, 0);
  std::string parent;
  for (int i = 0; i < 50; ++i) {
    const std::string name = "H" + std::to_string(i);
    text += helper(name, parent, i == 0 ? 0.0f : 0.02f, 0, 0);
    parent = name;
  }
  QuadText deep;
  deep.name = "Deep";
  deep.parent = parent;
  deep.half = 0.2f;
  deep.z = 1.0f;  // above the axis: x 0.98, z 1.0
  QuadText root;
  root.name = "Root";
  root.half = 0.2f;
  root.z = -1.0f;  // below the axis, at x 0
  load_scene(text + quad(deep) + quad(root));
  set_lighting(0);
  set_mode(3);
  const FrameImageC frame = render();
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  EXPECT_TRUE(near_colour(pixel_at(frame, kCx + 38, kCy + 38), kDiffuse));
  EXPECT_TRUE(near_colour(pixel_at(frame, kCx, kCy + 38), kBackground));
  EXPECT_TRUE(near_colour(pixel_at(frame, kCx, kCy - 38), kDiffuse));
  EXPECT_TRUE(near_colour(pixel_at(frame, kCx + 38, kCy - 38), kBackground));
}


// A camera's roll turns the picture about the viewing axis, and a camera placed under a
// helper looks from the helper's offset. A small quad 1.5 units right of the origin
// shows 58 pixels right of the centre when the camera is neither rolled nor moved.
TEST_F(RenderModesTest, CameraRollAndParentOffsetMoveTheView) {
  const struct {
    const char* what;
    float roll;      // radians
    float parent_x;  // the camera's helper, none when 0
    int dx, dy;      // where the quad shows, from the centre (y up)
  } cases[] = {
      {"plain", 0.0f, 0.0f, 58, 0},
      // Turning the world a quarter about the axis from the target to the eye.
      {"rolled a quarter", 1.5707963f, 0.0f, 0, -58},
      {"rolled half", 3.1415927f, 0.0f, -58, 0},
      {"under a helper at x 1.5", 0.0f, 1.5f, 0, 0},
  };
  for (const auto& c : cases) {
    std::string cam = camera("Cam", 0, -10, 0, 0, 0, 0);
    cam.erase(cam.size() - 2);  // reopen the block
    if (c.parent_x != 0.0f) {
      cam.insert(cam.find('\n') + 1, "\t*NODE_PARENT \"Rig\"\n");
    }
    cam += "\t*TM_ANIMATION {\n\t\t*NODE_NAME \"Cam\"\n\t\t*CONTROL_FLOAT_TCB {\n\t\t\t"
           "*CONTROL_TCB_FLOAT_KEY 0 " + num(c.roll) + " 0 0 0 0 0\n\t\t}\n\t}\n}\n";
    QuadText small;
    small.half = 0.2f;
    small.x = 1.5f;
    load_scene(header() + materials({MaterialText{}}) + helper("Rig", "", c.parent_x, 0, 0) + cam +
               quad(small));
    set_lighting(0);
    set_mode(3);
    const FrameImageC frame = render();
    EXPECT_TRUE(near_colour(pixel_at(frame, kCx + c.dx, kCy + c.dy), kDiffuse))
        << c.what << ": " << describe(pixel_at(frame, kCx + c.dx, kCy + c.dy));
    // Nowhere else it could have gone.
    for (const auto& other : cases) {
      if (other.dx != c.dx || other.dy != c.dy) {
        EXPECT_TRUE(near_colour(pixel_at(frame, kCx + other.dx, kCy + other.dy), kBackground))
            << c.what << " at " << other.what;
      }
    }
    EXPECT_TRUE(near_colour(pixel_at(frame, kCx, kCy + 58), kBackground)) << c.what;
  }
}

}  // namespace
}  // namespace wzrtest
