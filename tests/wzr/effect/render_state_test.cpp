// What the effect and its Render, Fog, Light and Border gizmos leave in OpenGL, read
// back inside the frame, and the frames of scenes the effect cannot draw.
#include <vector>

#include "tests/wzr/effect/effect_fixture.h"
#include "tests/support/scene_text.h"
#include "wzr/gizmos/fog_gizmo.h"
#include "wzr/gizmos/light_gizmo.h"
#include "wzr/scene/light.h"
#include "wzr/scene/scene_item.h"

namespace wzrtest {
namespace {

using gltest::describe;
using gltest::pixel_at;
using gltest::rgb;
using gltest::Rgba;

// Reads one integer of OpenGL state. It has room for one value, so a query that returns four, such
// as GL_COLOR_WRITEMASK, has to go into an array instead. A name OpenGL refuses leaves the result
// at 0.
GLint get_int(GLenum name) {
  GLint value = 0;
  glGetIntegerv(name, &value);
  return value;
}

// Exercises the Render gizmo by itself, with no scene loaded. State is set and read between
// open_frame and close_frame, where the OpenGL context can be queried.
class RenderGizmoStateTest : public EffectFixture {
 protected:
  RenderGizmoC* gizmo() { return effect_->get_render_gizmo(); }
  // Evaluates the parameters at time 0 before issuing them, so that values a test has just set are
  // the ones that reach OpenGL.
  void apply() {
    gizmo()->evaluate(0);
    gizmo()->apply();
  }
  // Finds the switches by their minimum of -1, the N/A value, and not by a list, so a switch added
  // to the gizmo is covered without a change here. The cast gives null for float and colour
  // parameters, which are skipped.
  void set_all_switches_na() {
    for (i32 id = 0; id < RenderGizmoC::PARAMETER_COUNT; ++id) {
      auto* p = dynamic_cast<IntParamC*>(gizmo()->get_parameter(id));
      if (p != nullptr && p->get_min() == -1) {
        set_int(gizmo(), id, -1);
      }
    }
  }
};

// Blending, depth test, depth function, depth mask, shading and culling all start from values
// other than the gizmo's defaults, which the next test lists. A switch that wrote its default in
// spite of N/A would therefore show up below.
TEST_F(RenderGizmoStateTest, AllSwitchesNaChangeOnlyTheAlwaysSetValues) {
  open_frame();
  glEnable(GL_BLEND);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glDepthMask(GL_FALSE);
  glShadeModel(GL_FLAT);
  glEnable(GL_CULL_FACE);
  // Neither CULLING value leads to this mode: 0 gives GL_BACK and 1 gives GL_FRONT, so a write of
  // either would be noticed.
  glCullFace(GL_FRONT_AND_BACK);
  glColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_TRUE);
  glEnable(GL_LIGHTING);
  glBlendFunc(GL_ONE, GL_ONE);
  set_all_switches_na();
  // Line width, point size and ambient colour have no N/A and are issued each time. The values
  // differ from OpenGL's initial 1, 1 and 0.2, so reading them back proves that they were written.
  set_float(gizmo(), RenderGizmoC::LINE_WIDTH, 3.0f);
  set_float(gizmo(), RenderGizmoC::POINT_SIZE, 4.0f);
  set_colour(gizmo(), RenderGizmoC::AMBIENT_COLOR, ColorC(0.5f, 0.25f, 0.0f, 1.0f));
  apply();
  EXPECT_TRUE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_GREATER);
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_FALSE);
  EXPECT_EQ(get_int(GL_SHADE_MODEL), GL_FLAT);
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_EQ(get_int(GL_CULL_FACE_MODE), GL_FRONT_AND_BACK);
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_EQ(get_int(GL_BLEND_SRC), GL_ONE);
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_FALSE);
  EXPECT_EQ(mask[1], GL_TRUE);
  GLfloat width = 0, size = 0, ambient[4] = {};
  glGetFloatv(GL_LINE_WIDTH, &width);
  glGetFloatv(GL_POINT_SIZE, &size);
  glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
  EXPECT_FLOAT_EQ(width, 3.0f);
  EXPECT_FLOAT_EQ(size, 4.0f);
  EXPECT_FLOAT_EQ(ambient[0], 0.5f);
  EXPECT_FLOAT_EQ(ambient[1], 0.25f);
  close_frame();
}

// Checks the state after an apply with untouched parameters, then single values through a table.
// The depth mask is switched off first because OpenGL starts with it on: GL_TRUE read back then
// comes from the gizmo.
TEST_F(RenderGizmoStateTest, DefaultsAndTheInvertedLabels) {
  open_frame();
  // Defaults: lighting, depth test, normalize, cull face off, depth mask "GL_TRUE" (0).
  glDepthMask(GL_FALSE);
  apply();
  EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_NORMALIZE));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_EQ(get_int(GL_DEPTH_FUNC), GL_LEQUAL);
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
  EXPECT_EQ(get_int(GL_SHADE_MODEL), GL_SMOOTH);
  EXPECT_EQ(get_int(GL_BLEND_SRC), GL_SRC_ALPHA);
  EXPECT_EQ(get_int(GL_BLEND_DST), GL_ONE_MINUS_SRC_ALPHA);
  // "LS Pattern" defaults to -1, which its range turns into 0; "Stencil Mask" -1 is
  // every bit.
  EXPECT_EQ(gizmo()->get_cache().ls_pattern, 0);
  // OpenGL's initial pattern is all ones, so a 0 here shows that the pattern was issued.
  EXPECT_EQ(get_int(GL_LINE_STIPPLE_PATTERN), 0);
  EXPECT_EQ(gizmo()->get_cache().stencil_mask, 0xFFFFFFFFu);

  // One parameter value and the OpenGL state it must produce. For the list parameters, value is a
  // position in the list and not an OpenGL constant: depth function 7 is GL_ALWAYS, counted from
  // GL_NEVER at 0. The line stipple pattern is passed as it is.
  struct LabelCase {
    i32 id;
    i32 value;
    GLenum query;
    GLint expected;
  };
  // The order matters for DEPTH_MASK: 1 turns writing off first, so the 0 after it has something
  // to turn back on.
  const LabelCase cases[] = {
      {RenderGizmoC::CULLING, 0, GL_CULL_FACE_MODE, GL_BACK},   // "GL_FRONT" culls back faces
      {RenderGizmoC::CULLING, 1, GL_CULL_FACE_MODE, GL_FRONT},  // "GL_BACK" culls front faces
      {RenderGizmoC::DEPTH_MASK, 1, GL_DEPTH_WRITEMASK, GL_FALSE},  // "GL_FALSE"
      {RenderGizmoC::DEPTH_MASK, 0, GL_DEPTH_WRITEMASK, GL_TRUE},
      {RenderGizmoC::SRC_BLEND_FACTOR, 2, GL_BLEND_SRC, GL_DST_COLOR},
      {RenderGizmoC::DST_BLEND_FACTOR, 3, GL_BLEND_DST, GL_ONE_MINUS_SRC_COLOR},
      {RenderGizmoC::DEPTH_FUNCTION, 7, GL_DEPTH_FUNC, GL_ALWAYS},
      {RenderGizmoC::STENCIL_FUNCTION, 1, GL_STENCIL_FUNC, GL_LESS},
      {RenderGizmoC::STENCIL_DPPASS, 2, GL_STENCIL_PASS_DEPTH_PASS, GL_REPLACE},
      {RenderGizmoC::LOGIC_OP_MODE, 6, GL_LOGIC_OP_MODE, GL_XOR},
      {RenderGizmoC::FLAT_MODEL, 1, GL_SHADE_MODEL, GL_FLAT},
      {RenderGizmoC::LS_PATTERN, 0x1F0F, GL_LINE_STIPPLE_PATTERN, 0x1F0F},
  };
  // Parameters are not reset between cases, so each apply also issues what the earlier cases have
  // set. The trace names the parameter that failed.
  for (const LabelCase& c : cases) {
    SCOPED_TRACE(gizmo()->get_parameter(c.id)->get_name());
    set_int(gizmo(), c.id, c.value);
    // glStencilOp takes all three operations in one call, so the other two get explicit values
    // here and the case does not depend on their defaults.
    if (c.id == RenderGizmoC::STENCIL_DPPASS) {
      set_int(gizmo(), RenderGizmoC::STENCIL_SFAIL, 1);
      set_int(gizmo(), RenderGizmoC::STENCIL_DPFAIL, 1);
    }
    apply();
    EXPECT_EQ(get_int(c.query), c.expected);
  }
  // OpenGL keeps an error until it is asked for, so one check after the loop covers every case
  // above.
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  close_frame();
}

// glColorMask takes the four channels together, so one channel at N/A holds back the whole call.
// Red is set to 1, which means GL_FALSE, yet stays on as long as green is -1.
TEST_F(RenderGizmoStateTest, AColourMaskWithOneNaSetsNoMask) {
  open_frame();
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
  set_int(gizmo(), RenderGizmoC::RED_COLOR_MASK, 1);
  set_int(gizmo(), RenderGizmoC::GREEN_COLOR_MASK, -1);
  apply();
  GLboolean mask[4];
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_TRUE);
  EXPECT_EQ(mask[1], GL_FALSE);
  // Now no channel is N/A and the call is made. Alpha was masked off by hand above and comes back
  // on through its default, which is what the check of mask[3] shows.
  set_int(gizmo(), RenderGizmoC::GREEN_COLOR_MASK, 0);
  apply();
  glGetBooleanv(GL_COLOR_WRITEMASK, mask);
  EXPECT_EQ(mask[0], GL_FALSE);  // "GL_FALSE"
  EXPECT_EQ(mask[1], GL_TRUE);
  EXPECT_EQ(mask[3], GL_TRUE);
  close_frame();
}

TEST_F(RenderGizmoStateTest, ClearFillsTheEffectRectangleWithTheColourValue) {
  // Without a camera the effect stops before clearing: clear by hand inside the
  // projection the effect would set.
  set_int(gizmo(), RenderGizmoC::CLEAR_COLOR_BUFFER, 1);
  set_colour(gizmo(), RenderGizmoC::COLOR_VALUE, ColorC(0.0f, 0.0f, 1.0f, 1.0f));
  open_frame(ColorC(1.0f, 0.0f, 0.0f, 1.0f));
  // The fixture's apply is not used here, so the parameters have to be evaluated by hand before
  // clear reads them.
  gizmo()->evaluate(0);
  // The scissor box limits drawing and glClear alike. It covers 10 to 29 in x and y, so (15, 15)
  // turns blue while (5, 5) keeps the red the frame was opened with.
  glScissor(10, 10, 20, 20);
  glEnable(GL_SCISSOR_TEST);
  gizmo()->clear();
  const FrameImageC frame = close_frame();
  EXPECT_EQ(pixel_at(frame, 15, 15), rgb(0, 0, 255));
  EXPECT_EQ(pixel_at(frame, 5, 5), rgb(255, 0, 0));
}

class LightsTest : public EffectFixture {};

TEST_F(LightsTest, IntensityScalesDiffuseOnlyAndPositionsFollowTheView) {
  WzrImporterC* importer =
      load_scene(header() + camera("Cam", 0, -10, 0, 0, 0, 0) +
                 light("Key", 0, -10, 0, {0.5f, 0.25f, 0.1f}, 2.0f) + light("Off", 5, 0, 0));
  // Lights are numbered in file order: 0 is Key, 1 is Off.
  LightGizmoC* off = importer->get_light(1)->get_light_gizmo();
  set_int(off, LightGizmoC::ENABLED, 0);
  set_float(off, LightGizmoC::INTENSITY, 7.0f);  // not read while the light is off
  open_frame();
  // The light's parameters stay readable in OpenGL after the light itself is disabled, so they can
  // be checked once the effect has finished.
  effect_->eval_state(0, &devices_, &time_base_);
  GLfloat diffuse[4], specular[4], position[4];
  glGetLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
  glGetLightfv(GL_LIGHT0, GL_SPECULAR, specular);
  glGetLightfv(GL_LIGHT0, GL_POSITION, position);
  // Intensity 2 times the colour (0.5, 0.25, 0.1) gives (1, 0.5, 0.2). Alpha is not scaled and
  // stays 1, and neither is the specular colour.
  EXPECT_FLOAT_EQ(diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(diffuse[1], 0.5f);
  EXPECT_FLOAT_EQ(diffuse[2], 0.2f);
  EXPECT_FLOAT_EQ(diffuse[3], 1.0f);
  EXPECT_FLOAT_EQ(specular[0], 1.0f);
  EXPECT_FLOAT_EQ(specular[2], 1.0f);
  // The light stands at the eye: the origin of eye space.
  EXPECT_NEAR(position[0], 0.0f, 1e-5);
  EXPECT_NEAR(position[1], 0.0f, 1e-5);
  EXPECT_NEAR(position[2], 0.0f, 1e-5);
  // A w of 1 marks a light with a position; 0 would make it directional.
  EXPECT_FLOAT_EQ(position[3], 1.0f);
  // Lights are switched off again at the end of the effect.
  EXPECT_FALSE(glIsEnabled(GL_LIGHT0));
  EXPECT_FALSE(glIsEnabled(GL_FOG));
  close_frame();
  // Switching the light off reaches the scene's light, but the gizmo's intensity of 7 does not:
  // the light keeps the 1 it was loaded with.
  EXPECT_EQ(importer->get_light(1)->get_enabled(), 0);
  EXPECT_FLOAT_EQ(importer->get_light(1)->get_intensity(), 1.0f);
  EXPECT_FLOAT_EQ(importer->get_light(0)->get_intensity(), 2.0f);
}

TEST_F(LightsTest, LightsPastTheImplementationsCountAreNotIssued) {
  std::string text = header() + materials({MaterialText{}}) + camera("Cam", 0, -10, 0, 0, 0, 0);
  // The lights are kept dim so that their sum stays below full brightness and the pixel still
  // tells how many were added.
  for (int i = 0; i < 12; ++i) {
    text += light("L" + std::to_string(i), 0, -10, 0, {0.1f, 0.1f, 0.1f});
  }
  load_scene(text + quad(QuadText{}));
  set_mode(3);
  const FrameImageC frame = render();
  // Addressing a light beyond GL_MAX_LIGHTS raises GL_INVALID_ENUM, so a clean error state
  // confirms that the surplus lights were left out.
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  GLint max_lights = 0;
  glGetIntegerv(GL_MAX_LIGHTS, &max_lights);
  EXPECT_EQ(effect_->get_issued_light_count(), std::min(12, max_lights));
  // Eight lights of 0.1 on a diffuse of 0.8: 0.64 (the normals are 0.99 towards them).
  EXPECT_TRUE(near_colour(pixel_at(frame, 140, 130), rgb(161, 40, 40), 4)) << describe(pixel_at(frame, 140, 130));
  // Each light of the scene has its gizmo, including those that are not issued.
  EXPECT_EQ(effect_->get_light_gizmo_count(), 12);
}

class BorderTest : public EffectFixture {
 protected:
  // The base SetUp has to run first, since effect_ is used right after it.
  void SetUp() override {
    EffectFixture::SetUp();
    // The rectangle (80, 60)-(240, 180); the border 10 beyond it, upper left 20 further left.
    set_vector2(effect_->get_attribute_gizmo()->get_size_param(), 160, 120);
    BorderGizmoC* border = effect_->get_border_gizmo();
    set_int(border, BorderGizmoC::BORDER, 1);
    set_int(border, BorderGizmoC::SIZE, 10);
    set_colour(border, BorderGizmoC::COLOR, ColorC(0.0f, 0.0f, 1.0f, 1.0f));
    // get_parameter returns the general parameter type and the cast is unchecked, so UL_SHIFT has
    // to remain a two-value parameter.
    set_vector2(static_cast<Vector2ParamC*>(border->get_parameter(BorderGizmoC::UL_SHIFT)), -20, 0);
  }

  // Probes a pixel 2 or 3 inside and one 2 or 3 outside each corner, which keeps clear of rounding
  // at the edges. The left edge slants from (70, 50) to (50, 190): at y 187 it lies near x 50.4,
  // so 53 is inside and 47 outside.
  void expect_border_corners(const FrameImageC& frame) {
    const Rgba blue = rgb(0, 0, 255);
    struct Corner {
      int in_x, in_y, out_x, out_y;
    };
    const Corner corners[] = {{72, 52, 67, 47},      // bottom left (70, 50)
                              {247, 52, 252, 47},    // bottom right (250, 50)
                              {247, 187, 252, 192},  // upper right (250, 190)
                              {53, 187, 47, 187}};   // upper left, shifted to (50, 190)
    for (const Corner& c : corners) {
      SCOPED_TRACE(testing::Message() << c.in_x << ", " << c.in_y);
      EXPECT_EQ(pixel_at(frame, c.in_x, c.in_y), blue);
      EXPECT_EQ(pixel_at(frame, c.out_x, c.out_y), kBackground);
    }
  }
};

TEST_F(BorderTest, TheBorderQuadIsDrawnEvenWithoutAScene) {
  const FrameImageC frame = render();
  EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
  expect_border_corners(frame);
  // Corners run from the lower left at 0 to the upper left at 3. The shift of -20 moves just the
  // upper left: 80 - 10 - 20 = 50.
  const Vector2C* corners = effect_->get_border_corners();
  EXPECT_EQ(corners[0], Vector2C(70, 50));
  EXPECT_EQ(corners[3], Vector2C(50, 190));
  EXPECT_EQ(effect_->get_scene_time(), 0);
}

TEST_F(BorderTest, SceneDrawsInsideTheBorder) {
  load_scene(header() + materials({MaterialText{}}) + camera("Cam", 0, -10, 0, 0, 0, 0) +
             quad(QuadText{}));
  // Unlit, the quad shows its diffuse colour unchanged: 0.8 * 255 = 204 and 0.2 * 255 = 51.
  set_lighting(0);
  set_mode(3);
  const FrameImageC frame = render();
  expect_border_corners(frame);
  // The rectangle is half the layout: the quad spans half as many pixels, around the centre.
  EXPECT_EQ(pixel_at(frame, 150, 125), rgb(204, 51, 51));
  // The border quad leaves the depth mask off; the Render gizmo's default turns it on.
  open_frame();
  effect_->eval_state(0, &devices_, &time_base_);
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_TRUE);
  close_frame();
  // At N/A the gizmo writes no depth mask, so the one left by the border quad is still there after
  // the effect.
  set_int(effect_->get_render_gizmo(), RenderGizmoC::DEPTH_MASK, -1);
  open_frame();
  effect_->eval_state(0, &devices_, &time_base_);
  EXPECT_EQ(get_int(GL_DEPTH_WRITEMASK), GL_FALSE);
  close_frame();
}

// Scenes the effect cannot draw: it stops where the frame says, with no OpenGL error.
class BadSceneTest : public EffectFixture {
 protected:
  // Compares the whole frame with the background, so it can be used only while the border and the
  // colour clear are off.
  void expect_nothing_drawn() {
    const FrameImageC frame = render();
    EXPECT_EQ(gl_error_, static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(gltest::count_not(frame, kBackground), 0);
  }
};

TEST_F(BadSceneTest, NoSceneFile) {
  set_mode(3);
  expect_nothing_drawn();
  EXPECT_EQ(effect_->get_camera(), nullptr);
}

TEST_F(BadSceneTest, SceneWithoutCameras) {
  load_scene(header() + materials({MaterialText{}}) + quad(QuadText{}));
  set_mode(3);
  expect_nothing_drawn();
}

TEST_F(BadSceneTest, CameraIndexOutOfRange) {
  load_scene(header() + materials({MaterialText{}}) + camera("Cam", 0, -10, 0, 0, 0, 0) +
             quad(QuadText{}));
  // The range is 0..camera count, one past the last camera.
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::CAMERA, 1);
  set_mode(3);
  expect_nothing_drawn();
}

TEST_F(BadSceneTest, MaterialIndexOutOfRangeLeavesTheNodeUndrawnInEveryMode) {
  QuadText q;
  q.material = -1;  // no reference: index 0 of a scene without materials
  load_scene(header() + camera("Cam", 0, -10, 0, 0, 0, 0) + quad(q));
  set_lighting(0);
  for (i32 mode = 0; mode < WZR_MODE_COUNT; ++mode) {
    SCOPED_TRACE(mode);
    set_mode(mode);
    expect_nothing_drawn();
  }
}

TEST_F(BadSceneTest, MeshIndexOutOfRangeDrawsTheEmptyMesh) {
  WzrImporterC* importer = load_scene(header() + materials({MaterialText{}}) +
                                      camera("Cam", 0, -10, 0, 0, 0, 0) + quad(QuadText{}));
  // Item 0 is the camera and item 1 the quad. For an index out of range the importer's
  // get_geometry falls back to mesh 0, which has no vertices, so the node is processed but leaves
  // no pixel.
  static_cast<SceneItemC*>(importer->get_scenegraphitem(1))->set_mesh_index(99);
  set_lighting(0);
  for (i32 mode = 0; mode < WZR_MODE_COUNT; ++mode) {
    SCOPED_TRACE(mode);
    set_mode(mode);
    expect_nothing_drawn();
  }
}

// What a frame draws is the frame evaluate_frame computes: the lights and the fog left
// in OpenGL, and the same record from both.
TEST_F(EffectFixture, TheDrawnFrameIsTheEvaluatedOne) {
  load_scene(header() + camera("Front", 0, -10, 0, 0, 0, 0) +
             light("Key", 1, 2, 3, {1.0f, 0.5f, 0.25f}, 2.0f) + light("Fill", 0, 0, -10));
  FogGizmoC* fog = effect_->get_fog_gizmo();
  set_int(fog, FogGizmoC::MODE, 1);
  set_float(fog, FogGizmoC::START, 3.0f);
  set_float(fog, FogGizmoC::END, 30.0f);
  set_colour(fog, FogGizmoC::COLOR, ColorC(0.0f, 1.0f, 0.0f, 1.0f));
  open_frame();
  effect_->eval_state(0, &devices_, &time_base_);
  // Taken as a copy because evaluate_frame returns a reference further down: if both named the
  // effect's own record, the comparison would check it against itself.
  const WzrPlayerFrameC drawn = effect_->get_frame();
  // Stops the test here if the count is wrong, since the loop below indexes the lights.
  ASSERT_EQ(drawn.lights.size(), 2u);
  for (GLenum i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    GLfloat diffuse[4];
    glGetLightfv(GL_LIGHT0 + i, GL_DIFFUSE, diffuse);
    EXPECT_EQ(std::vector<float>(diffuse, diffuse + 4),
              std::vector<float>(drawn.lights[i].diffuse, drawn.lights[i].diffuse + 4));
  }
  EXPECT_EQ(get_int(GL_FOG_MODE), drawn.fog.mode);
  GLfloat fog_end = 0.0f;
  glGetFloatv(GL_FOG_END, &fog_end);
  EXPECT_EQ(fog_end, drawn.fog.end);
  GLfloat fog_colour[4];
  glGetFloatv(GL_FOG_COLOR, fog_colour);
  EXPECT_EQ(fog_colour[1], drawn.fog.color.g);
  close_frame();

  // The light limit is an argument, and passing the context's own limit makes both records cut off
  // the lights at the same count.
  const WzrPlayerFrameC& evaluated = effect_->evaluate_frame(0, &time_base_, get_int(GL_MAX_LIGHTS));
  EXPECT_EQ(evaluated.rectangle, drawn.rectangle);
  EXPECT_EQ(evaluated.scene_time, drawn.scene_time);
  EXPECT_EQ(evaluated.camera, drawn.camera);
  EXPECT_EQ(evaluated.projection.fov_degrees, drawn.projection.fov_degrees);
  EXPECT_EQ(evaluated.projection.near_plane, drawn.projection.near_plane);
  EXPECT_EQ(evaluated.view.eye, drawn.view.eye);
  EXPECT_EQ(evaluated.view.target, drawn.view.target);
  EXPECT_EQ(evaluated.lights.size(), drawn.lights.size());
}

}  // namespace
}  // namespace wzrtest
