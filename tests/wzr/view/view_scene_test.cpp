// What korv view adds to a scene in memory: its camera that frames the scene's bounds
// from every orbit, and its light.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "animation/object/module_object.h"
#include "tests/support/scene_text.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"
#include "wzr/view/view_scene.h"

namespace {

namespace fs = std::filesystem;

ModulePtr<WzrImporterC> import_text(const std::string& text) {
  const fs::path file = fs::path(::testing::TempDir()) /
                        ("view_scene_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".wzr");
  std::ofstream(file) << text;
  ModulePtr<WzrImporterC> importer(new WzrImporterC());
  EXPECT_TRUE(importer->load_file(file.c_str(), nullptr));
  fs::remove(file);
  return importer;
}

// Every corner of the box lies inside the camera's view volume as the player sets it
// up: horizontal field of view, the height over width of the drawn rectangle, and the
// depth range from near + 1 to far.
void expect_in_view(const CameraC& camera, const SceneBoundsC& box, float height_over_width) {
  const Vector3C eye = camera.get_position();
  const Vector3C forward = (camera.get_target_position() - eye).normalize();
  const Vector3C back = forward * -1.0f;
  const Vector3C side = Vector3C(0, 0, 1).cross(back).normalize();
  const Vector3C up = back.cross(side).normalize();
  const double tan_across = std::tan(camera.get_field_of_view() * 0.5);
  for (int corner = 0; corner < 8; ++corner) {
    const Vector3C p((corner & 1) ? box.max.x : box.min.x, (corner & 2) ? box.max.y : box.min.y,
                     (corner & 4) ? box.max.z : box.min.z);
    const Vector3C d = p - eye;
    const double depth = d.dot(forward);
    SCOPED_TRACE("corner " + std::to_string(corner));
    EXPECT_GT(depth, camera.get_near() + 1.0f);
    EXPECT_LT(depth, camera.get_far());
    EXPECT_LE(std::fabs(d.dot(side)) / depth, tan_across);
    EXPECT_LE(std::fabs(d.dot(up)) / depth, tan_across * height_over_width);
  }
}

TEST(ViewScene, AutomaticCameraKeepsTheBoundsInFrame) {
  struct Box {
    const char* what;
    Vector3C min, max;
  };
  const Box boxes[] = {
      {"unit cube at the origin", {-1, -1, -1}, {1, 1, 1}},
      {"flat floor far from the origin", {1000, 2000, -0.01f}, {1400, 2600, 0.01f}},
      {"tall mast", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 80}},
      {"tiny part", {0.001f, 0.001f, 0.001f}, {0.002f, 0.004f, 0.003f}},
      {"huge terrain", {-5e4f, -5e4f, -100}, {5e4f, 5e4f, 3000}},
      {"a single point", {3, 3, 3}, {3, 3, 3}},
  };
  const float shapes[] = {0.75f, 1.0f, 0.5625f, 1.6f};
  struct Orbit {
    float yaw, pitch, zoom;
  };
  const Orbit orbits[] = {
      {OrbitC().yaw, OrbitC().pitch, 1.0f},  // the first view
      {2.5f, 0.0f, 1.0f},                    // level
      {-4.0f, 1.5f, 1.0f},                   // from straight above
      {1.0f, -1.5f, 1.0f},                   // from straight below
      {0.3f, 0.7f, 4.0f},                    // zoomed out
  };
  for (const Box& b : boxes) {
    SceneBoundsC bounds;
    bounds.add(b.min);
    bounds.add(b.max);
    for (const float shape : shapes) {
      for (const Orbit& o : orbits) {
        SCOPED_TRACE(std::string(b.what) + ", height/width " + std::to_string(shape) + ", yaw " +
                     std::to_string(o.yaw) + ", pitch " + std::to_string(o.pitch));
        CameraC camera;
        frame_bounds(camera, bounds, shape, OrbitC{o.yaw, o.pitch, o.zoom});
        expect_in_view(camera, bounds, shape);
      }
    }
  }
}

TEST(ViewScene, BoundsFollowPlacementAndAnimation) {
  wzrtest::QuadText moved;
  moved.name = "Moved";
  moved.x = 10;
  moved.z = 2;
  // Turned a quarter about z: the quad's xz square stands in the yz plane.
  wzrtest::QuadText turned;
  turned.name = "Turned";
  turned.tm = wzrtest::node_tm(-5, 0, 0, 0, 0, 1, 1.5707964f);
  auto importer = import_text(wzrtest::header() + wzrtest::quad(moved) + wzrtest::quad(turned));
  SceneBoundsC bounds = scene_bounds(importer->get_scene(), {0});
  ASSERT_FALSE(bounds.empty);
  EXPECT_NEAR(bounds.min.x, -5, 1e-4);
  EXPECT_NEAR(bounds.max.x, 11, 1e-4);
  EXPECT_NEAR(bounds.min.y, -1, 1e-4);
  EXPECT_NEAR(bounds.max.y, 1, 1e-4);
  EXPECT_NEAR(bounds.min.z, -1, 1e-4);
  EXPECT_NEAR(bounds.max.z, 3, 1e-4);

  // A node that travels along x over the frame range: the samples cover its path.
  wzrtest::QuadText travelling;
  travelling.extra =
      "\t*TM_ANIMATION {\n\t\t*CONTROL_POS_TRACK {\n\t\t\t*CONTROL_POS_SAMPLE 0 0 0 0\n"
      "\t\t\t*CONTROL_POS_SAMPLE 16000 20 0 0\n\t\t}\n\t}\n";
  auto moving = import_text(wzrtest::header(30, 0, 100) + wzrtest::quad(travelling));
  const std::vector<std::int32_t> times = frame_range_samples(moving->get_scene(), 9);
  ASSERT_EQ(times.size(), 9u);
  EXPECT_EQ(times.front(), 0);
  EXPECT_EQ(times.back(), 16000);
  bounds = scene_bounds(moving->get_scene(), times);
  EXPECT_NEAR(bounds.min.x, -1, 1e-3);
  EXPECT_NEAR(bounds.max.x, 21, 1e-3);
  // A scene without geometry has no bounds, and the camera still gets a view.
  auto empty = import_text(wzrtest::header());
  EXPECT_TRUE(scene_bounds(empty->get_scene(), {0}).empty);
  EXPECT_EQ(SceneBoundsC().radius(), 1.0f);
}

TEST(ViewScene, TheViewerAddsItsCameraAndALightWhenTheSceneHasNone) {
  auto importer = import_text(wzrtest::header() + wzrtest::quad({}));
  const ViewAdditionsC added = add_view_defaults(*importer);
  ASSERT_EQ(importer->get_camera_count(), 1);
  EXPECT_EQ(added.camera, 0);
  EXPECT_EQ(importer->get_camera(0)->get_name(), "Viewer");
  ASSERT_EQ(importer->get_light_count(), 1);
  EXPECT_EQ(added.light, importer->get_light(0));
  EXPECT_NE(added.light->get_light_gizmo(), nullptr);
}

TEST(ViewScene, TheSceneOwnLightsAndCamerasStay) {
  auto importer = import_text(wzrtest::header() + wzrtest::materials({wzrtest::MaterialText{}}) +
                              wzrtest::camera("Cam", 0, -10, 0, 0, 0, 0) +
                              wzrtest::light("Sun", 0, -10, 10) + wzrtest::quad({}));
  const ViewAdditionsC added = add_view_defaults(*importer);
  EXPECT_EQ(added.light, nullptr);
  EXPECT_EQ(importer->get_light_count(), 1);
  // The viewer's camera comes after the scene's.
  EXPECT_EQ(added.camera, 1);
  EXPECT_EQ(importer->get_camera(0)->get_name(), "Cam");
}

}  // namespace
