// What the scene converter fills in for a production: the export's fixed colours as
// constant tracks, wire-colour materials, a framing camera and a light at the camera,
// each only when the scene lacks it and the project lets it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/scene_text.h"
#include "tools/convert/fill_ins.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/light.h"
#include "wzr/scene/material.h"
#include "wzr/scene/scene_item.h"
#include "wzr/text/scene_file.h"
#include "wzr/view/scene_framing.h"

namespace {

std::unique_ptr<WzrSceneC> read_scene(const std::string& text) {
  SceneFileC reader;
  EXPECT_TRUE(reader.read_text(text, nullptr));
  return reader.take_scene();
}

SceneItemC* item_named(WzrSceneC& scene, const std::string& name) {
  for (const auto& root : scene.roots) {
    if (root->get_name() == name) {
      return dynamic_cast<SceneItemC*>(root.get());
    }
  }
  return nullptr;
}

ColorC diffuse_at(MaterialC& material, std::int32_t time) {
  material.evaluate(time);
  return material.diffuse;
}

void expect_colour(const ColorC& got, const ColorC& expected) {
  EXPECT_NEAR(got.r, expected.r, 1e-5);
  EXPECT_NEAR(got.g, expected.g, 1e-5);
  EXPECT_NEAR(got.b, expected.b, 1e-5);
}

// Material 0 is animated; 1 has the export's fixed colours and a transparency; 2 has
// nothing but a texture.
std::string three_materials() {
  std::string text = wzrtest::materials({wzrtest::MaterialText{}});
  text.replace(text.find("*MATERIAL_COUNT 1"), 17, "*MATERIAL_COUNT 3");
  const std::string fixed =
      "\t*MATERIAL 1 {\n\t\t*MATERIAL_AMBIENT 0.1 0.2 0.3\n\t\t*MATERIAL_DIFFUSE 0.4 0.5 0.6\n"
      "\t\t*MATERIAL_SPECULAR 0.7 0.8 0.9\n\t\t*MATERIAL_TRANSPARENCY 0.25\n\t}\n"
      "\t*MATERIAL 2 {\n\t\t*MAP_DIFFUSE {\n\t\t\t*BITMAP \"wall.tga\"\n\t\t}\n\t}\n";
  return text.insert(text.rfind('}'), fixed);
}

std::string quad_named(const std::string& name, int material, wzrtest::Rgb wire) {
  wzrtest::QuadText q;
  q.name = name;
  q.material = material;
  q.wire = wire;
  return wzrtest::quad(q);
}

bool mentions(const std::vector<std::string>& lines, const std::string& word) {
  for (const std::string& line : lines) {
    if (line.rfind(word, 0) == 0) {
      return true;
    }
  }
  return false;
}

TEST(FillIns, FixedColoursBecomeConstantTracksWhereAMaterialHasNone) {
  auto scene = read_scene(wzrtest::header() + three_materials() + quad_named("Quad", 0, {0, 1, 0}));
  ASSERT_EQ(scene->materials.size(), 3u);
  std::vector<std::string> lines;
  apply_fill_ins(*scene, SceneFillC{}, lines);
  ASSERT_EQ(scene->materials.size(), 3u);
  // The animated material keeps its own track.
  expect_colour(diffuse_at(*scene->materials[0], 0), ColorC(0.8f, 0.2f, 0.2f, 1));
  MaterialC& fixed = *scene->materials[1];
  ASSERT_TRUE(fixed.has_colour_tracks());
  // Constant over the whole scene, before, inside and after the frame range.
  for (const std::int32_t time : {-500, 0, 8000, 1000000}) {
    SCOPED_TRACE(time);
    fixed.evaluate(time);
    expect_colour(fixed.ambient, ColorC(0.1f, 0.2f, 0.3f, 1));
    expect_colour(fixed.diffuse, ColorC(0.4f, 0.5f, 0.6f, 1));
    expect_colour(fixed.specular, ColorC(0.7f, 0.8f, 0.9f, 1));
    EXPECT_NEAR(fixed.opacity, 0.75f, 1e-6);
  }
  // Nothing to take colours from: left as it is.
  EXPECT_FALSE(scene->materials[2]->has_colour_tracks());
  EXPECT_EQ(scene->materials[2]->get_opacity_track(), nullptr);
  EXPECT_TRUE(mentions(lines, "colours: 1 material keeps its fixed ambient"));
  EXPECT_TRUE(mentions(lines, "colours: 1 material keeps its fixed transparency"));
}

TEST(FillIns, MeshNodesWithoutAMaterialTakeTheirWireColour) {
  struct NodeC {
    const char* name;
    int material;  // -1 writes no reference
    wzrtest::Rgb wire;
    bool filled;
    ColorC expected;
  };
  const NodeC nodes[] = {
      {"Blue", -1, {0.2f, 0.4f, 1.0f}, true, ColorC(0.2f, 0.4f, 1.0f, 1)},
      {"AlsoBlue", -1, {0.2f, 0.4f, 1.0f}, true, ColorC(0.2f, 0.4f, 1.0f, 1)},
      // Black would vanish on the black background: grey.
      {"Black", -1, {0, 0, 0}, true, ColorC(0.7f, 0.7f, 0.7f, 1)},
  };
  std::string text = wzrtest::header();
  for (const NodeC& n : nodes) {
    text += quad_named(n.name, n.material, n.wire);
  }
  text += wzrtest::helper("Helper", "", 0, 0, 0);
  auto scene = read_scene(text);
  ASSERT_TRUE(scene->materials.empty());
  std::vector<std::string> lines;
  apply_fill_ins(*scene, SceneFillC{}, lines);
  // One material per colour.
  EXPECT_EQ(scene->materials.size(), 2u);
  for (const NodeC& n : nodes) {
    SCOPED_TRACE(n.name);
    SceneItemC* item = item_named(*scene, n.name);
    ASSERT_NE(item, nullptr);
    ASSERT_GE(item->get_material_index(), 0);
    ASSERT_LT(static_cast<std::size_t>(item->get_material_index()), scene->materials.size());
    expect_colour(diffuse_at(*scene->materials[static_cast<std::size_t>(item->get_material_index())], 0),
                  n.expected);
  }
  EXPECT_EQ(item_named(*scene, "Blue")->get_material_index(),
            item_named(*scene, "AlsoBlue")->get_material_index());
  EXPECT_TRUE(mentions(lines, "materials: 3 nodes without a material (\"Blue\", \"AlsoBlue\", \"Black\") take 2"));

  // A node whose reference names a material keeps it, also one without colours.
  auto listed = read_scene(wzrtest::header() + three_materials() + quad_named("Textured", 2, {1, 0, 0}) +
                           quad_named("Dangling", 7, {1, 0, 0}));
  lines.clear();
  apply_fill_ins(*listed, SceneFillC{}, lines);
  EXPECT_EQ(item_named(*listed, "Textured")->get_material_index(), 2);
  // The reader already gives a reference out of range the first material.
  EXPECT_EQ(item_named(*listed, "Dangling")->get_material_index(), 0);
  EXPECT_EQ(listed->materials.size(), 3u);
  EXPECT_FALSE(mentions(lines, "materials:"));
}

// The corners of the box are in front of the camera, inside its horizontal field of view
// and, for a 640 x 480 layout, its vertical one.
void expect_frames(const CameraC& camera, const SceneBoundsC& box) {
  const Vector3C eye = camera.get_position();
  const Vector3C forward = (camera.get_target_position() - eye).normalize();
  const Vector3C side = Vector3C(0, 0, 1).cross(forward * -1.0f).normalize();
  const Vector3C up = (forward * -1.0f).cross(side).normalize();
  const double tan_across = std::tan(camera.get_field_of_view() * 0.5);
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3C p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                     (corner & 4) ? box.max.z : box.min.z);
    const Vector3C d = p - eye;
    const double depth = d.dot(forward);
    SCOPED_TRACE(corner);
    EXPECT_GT(depth, camera.get_near() + 1.0f);
    EXPECT_LT(depth, camera.get_far());
    EXPECT_LE(std::fabs(d.dot(side)) / depth, tan_across);
    EXPECT_LE(std::fabs(d.dot(up)) / depth, tan_across * 0.75);
  }
}

std::string travelling_quad() {
  wzrtest::QuadText q;
  q.name = "Travelling";
  q.material = -1;
  q.extra =
      "\t*TM_ANIMATION {\n\t\t*CONTROL_POS_TRACK {\n\t\t\t*CONTROL_POS_SAMPLE 0 0 0 0\n"
      "\t\t\t*CONTROL_POS_SAMPLE 16000 40 0 0\n\t\t}\n\t}\n";
  return wzrtest::quad(q);
}

TEST(FillIns, ASceneWithoutCameraIsFramedOverItsFrameRangeAndLitFromThere) {
  auto scene = read_scene(wzrtest::header(30, 0, 100) + travelling_quad());
  std::vector<std::string> lines;
  apply_fill_ins(*scene, SceneFillC{}, lines);
  ASSERT_EQ(scene->cameras.size(), 1u);
  ASSERT_EQ(scene->lights.size(), 1u);
  CameraC& camera = *scene->cameras[0];
  // The node's whole path, from x = -1 to 41.
  SceneBoundsC path;
  path.add(Vector3C(-1, 0, -1));
  path.add(Vector3C(41, 0, 1));
  expect_frames(camera, path);
  // The camera stands in the tree, as the reader places a scene's own.
  const auto* item = dynamic_cast<const CameraItemC*>(scene->roots.back().get());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->get_camera_index(), 0);
  EXPECT_EQ(item->get_name(), camera.get_name());
  // The light is at the camera.
  const Vector3C offset = scene->lights[0]->get_position() - camera.get_position();
  EXPECT_LT(offset.length(), 1e-4f);
  EXPECT_TRUE(mentions(lines, "camera: the scene has none"));
  EXPECT_TRUE(mentions(lines, "light: the scene has none"));
}

TEST(FillIns, TheSceneOwnCameraAndLightStay) {
  const std::string own_camera = wzrtest::camera("Cam", 0, -10, 0, 0, 0, 0);
  auto with_camera = read_scene(wzrtest::header() + own_camera + wzrtest::quad({}));
  std::vector<std::string> lines;
  apply_fill_ins(*with_camera, SceneFillC{}, lines);
  ASSERT_EQ(with_camera->cameras.size(), 1u);
  EXPECT_EQ(with_camera->cameras[0]->get_name(), "Cam");
  // Only a light, at the scene's camera.
  ASSERT_EQ(with_camera->lights.size(), 1u);
  const Vector3C at = with_camera->lights[0]->get_position();
  EXPECT_NEAR(at.y, -10.0f, 1e-5);
  EXPECT_FALSE(mentions(lines, "camera:"));

  auto complete = read_scene(wzrtest::header() + own_camera + wzrtest::light("Sun", 0, -10, 10) +
                             wzrtest::materials({wzrtest::MaterialText{}}) + wzrtest::quad({}));
  lines.clear();
  apply_fill_ins(*complete, SceneFillC{}, lines);
  EXPECT_EQ(complete->cameras.size(), 1u);
  EXPECT_EQ(complete->lights.size(), 1u);
  EXPECT_EQ(complete->materials.size(), 1u);
  EXPECT_TRUE(lines.empty());
}

TEST(FillIns, AFillInTurnedOffIsNotMade) {
  struct CaseC {
    const char* what;
    SceneFillC fill;
    std::size_t cameras, lights, materials;
    bool fixed_coloured;
  };
  const CaseC cases[] = {
      {"everything", {true, true, true, true}, 1, 1, 4, true},
      {"no camera", {false, true, true, true}, 0, 1, 4, true},
      {"no light", {true, false, true, true}, 1, 0, 4, true},
      {"no colours", {true, true, false, true}, 1, 1, 4, false},
      {"no materials", {true, true, true, false}, 1, 1, 3, true},
      {"nothing", {false, false, false, false}, 0, 0, 3, false},
  };
  for (const CaseC& c : cases) {
    SCOPED_TRACE(c.what);
    // A node referring to no material (the list has three) needs a fourth.
    auto scene = read_scene(wzrtest::header() + three_materials() + quad_named("Quad", 1, {1, 0, 0}) +
                            travelling_quad());
    item_named(*scene, "Travelling")->set_material_index(-1);
    std::vector<std::string> lines;
    apply_fill_ins(*scene, c.fill, lines);
    EXPECT_EQ(scene->cameras.size(), c.cameras);
    EXPECT_EQ(scene->lights.size(), c.lights);
    EXPECT_EQ(scene->materials.size(), c.materials);
    EXPECT_EQ(scene->materials[1]->has_colour_tracks(), c.fixed_coloured);
    EXPECT_EQ(mentions(lines, "camera:"), c.fill.camera);
    EXPECT_EQ(mentions(lines, "light:"), c.fill.light);
    EXPECT_EQ(mentions(lines, "colours:"), c.fill.colours);
    EXPECT_EQ(mentions(lines, "materials:"), c.fill.materials);
  }
}

}  // namespace
