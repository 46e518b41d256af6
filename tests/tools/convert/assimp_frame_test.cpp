// A converted glTF scene drawn by the WZR Player effect as a production draws it: the
// converter's text imported like any .wzr file shows the model where its own camera
// sees it.
#include <algorithm>
#include <filesystem>

#include "tests/wzr/effect/effect_fixture.h"
#include "tools/convert/assimp_scene.h"
#include "tools/convert/scene_convert.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/text/scene_writer.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModels = "/usr/share/assimp/models";

using AssimpFrameTest = wzrtest::EffectFixture;

TEST_F(AssimpFrameTest, CamerasSampleShowsItsSquareInFrontOfItsCamera) {
  if (!fs::is_directory(kModels)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  ConvertedSceneC converted;
  std::string error;
  ASSERT_TRUE(
      convert_scene_file((kModels / "glTF2/cameras/Cameras.gltf").string(), {}, converted, error))
      << error;
  WzrImporterC* importer = load_scene(converted.text);
  ASSERT_NE(importer, nullptr);
  set_mode(3);  // "VA Material": filled
  const FrameImageC frame = render(0);
  // The square lies straight ahead of the camera, tilted away from it: the middle of
  // the picture is covered, the corners are not.
  auto drawn = [&](int x, int y) {
    return !wzrtest::near_colour(gltest::pixel_at(frame, x, y), wzrtest::kBackground);
  };
  EXPECT_TRUE(drawn(wzrtest::kWidth / 2, wzrtest::kHeight / 2));
  int covered = 0;
  for (int y = 0; y < wzrtest::kHeight; ++y) {
    for (int x = 0; x < wzrtest::kWidth; ++x) {
      covered += drawn(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(covered, wzrtest::kWidth * wzrtest::kHeight / 20);
  for (const auto& [x, y] :
       {std::pair{2, 2}, std::pair{wzrtest::kWidth - 3, 2}, std::pair{2, wzrtest::kHeight - 3},
        std::pair{wzrtest::kWidth - 3, wzrtest::kHeight - 3}}) {
    EXPECT_FALSE(drawn(x, y)) << x << " " << y;
  }
}

// The drawn bounds of the model, composed as the player composes node transforms.
void add_bounds(const WzrSceneC& scene, const SceneObjectList& nodes, const Matrix3C& parent,
                Vector3C& low, Vector3C& high) {
  for (const auto& node : nodes) {
    if (node->get_type() != SCENE_TYPE_ITEM) {
      continue;
    }
    auto* item = static_cast<SceneItemC*>(node.get());
    item->evaluate(0, 0);
    Matrix3C s;
    s.set_scale(item->get_scale());
    Matrix3C r;
    r.set_rot(item->get_rotation());
    Matrix3C t;
    t.set_trans(item->get_position());
    const Matrix3C world = s * r * t * parent;
    const MeshC& mesh = *scene.meshes.at(static_cast<std::size_t>(item->get_mesh_index()));
    for (std::int32_t v = 0; v < mesh.get_vertex_count(); ++v) {
      const Vector3C p = mesh.get_vertex(v) * world;
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    add_bounds(scene, item->get_children(), world, low, high);
  }
}

// Models of each format, converted and given a camera in front of them (looking along
// +Y, as one looks at a model's front in its program): each shows in the middle of the
// frame and leaves the corners clear.
TEST_F(AssimpFrameTest, ModelsOfEachFormatShowWhereTheyStand) {
  if (!fs::is_directory(kModels)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  const char* files[] = {
      "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
      "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf",
      "FBX/box.fbx",
      "OBJ/WusonOBJ.obj",
      "Collada/duck.dae",
      "3DS/cube_with_diffuse_texture.3DS",
  };
  for (const char* file : files) {
    SCOPED_TRACE(file);
    OutsideReadResultC result;
    std::string error;
    std::unique_ptr<WzrSceneC> scene =
        read_assimp_scene((kModels / file).string(), {}, result, error);
    ASSERT_NE(scene, nullptr) << error;
    scene->cameras.clear();
    scene->lights.clear();
    Vector3C low{1e30f, 1e30f, 1e30f};
    Vector3C high{-1e30f, -1e30f, -1e30f};
    Matrix3C identity;
    identity.set_identity();
    add_bounds(*scene, scene->roots, identity, low, high);
    const Vector3C centre = (low + high) * 0.5f;
    const float size = (high - low).length();
    ASSERT_GT(size, 0.0f);
    auto camera = std::make_unique<CameraC>();
    camera->set_name("Front");
    camera->set_position(centre - Vector3C(0.0f, 2.5f * size, 0.0f));
    camera->set_target_position(centre);
    camera->set_field_of_view(0.7f);
    camera->set_far(10.0f * size + 10.0f);
    scene->cameras.push_back(std::move(camera));
    auto item = std::make_unique<CameraItemC>();
    item->set_name("Front");
    item->set_camera_index(0);
    scene->roots.push_back(std::move(item));
    load_scene(write_scene_text(*scene));
    set_mode(3);
    const FrameImageC frame = render(0);
    auto drawn = [&](int x, int y) {
      return !wzrtest::near_colour(gltest::pixel_at(frame, x, y), wzrtest::kBackground);
    };
    int covered = 0;
    for (int y = 0; y < wzrtest::kHeight; ++y) {
      for (int x = 0; x < wzrtest::kWidth; ++x) {
        covered += drawn(x, y) ? 1 : 0;
      }
    }
    EXPECT_GT(covered, 200);
    // Around the middle: the model is centred in the picture.
    int middle = 0;
    for (int y = wzrtest::kHeight / 2 - 20; y <= wzrtest::kHeight / 2 + 20; ++y) {
      for (int x = wzrtest::kWidth / 2 - 20; x <= wzrtest::kWidth / 2 + 20; ++x) {
        middle += drawn(x, y) ? 1 : 0;
      }
    }
    EXPECT_GT(middle, 0);
    for (const auto& [x, y] :
         {std::pair{2, 2}, std::pair{wzrtest::kWidth - 3, 2}, std::pair{2, wzrtest::kHeight - 3},
          std::pair{wzrtest::kWidth - 3, wzrtest::kHeight - 3}}) {
      EXPECT_FALSE(drawn(x, y)) << x << " " << y;
    }
  }
}

}  // namespace
