// Scenes of outside formats written as WZR scene text read back to the same model:
// what the converter hands the WZR importer is what was read from the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "animation/time/time_base.h"
#include "tests/support/scene_model_dump.h"
#include "tools/convert/assimp_scene.h"
#include "wzr/text/scene_file.h"
#include "wzr/text/scene_writer.h"

namespace {

namespace fs = std::filesystem;

const fs::path kModels = "/usr/share/assimp/models";

TEST(AssimpRoundTrip, WrittenTextReadsBackToTheSameModel) {
  if (!fs::is_directory(kModels)) {
    GTEST_SKIP() << "assimp-testmodels is not installed";
  }
  const char* files[] = {
      "glTF2/glTF-Sample-Models/AnimatedMorphCube-glTF/AnimatedMorphCube.gltf",
      "glTF2/cameras/Cameras.gltf",
      "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
      "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
      "Collada/duck.dae",
      "Collada/cube_with_2UVs.DAE",
      "Collada/teapot_instancenodes.DAE",
      "FBX/box.fbx",
      "OBJ/spider.obj",
      "3DS/RotatingCube.3DS",
  };
  for (const char* file : files) {
    const fs::path path = kModels / file;
    if (!fs::exists(path)) {
      continue;
    }
    OutsideReadResultC result;
    std::string error;
    std::unique_ptr<WzrSceneC> scene = read_assimp_scene(path.string(), {}, result, error);
    ASSERT_NE(scene, nullptr) << file << ": " << error;
    TimeBaseC time_base{120, 4, 0};
    SceneWriteLossesC losses;
    const std::string written = write_scene_text(*scene, time_base, &losses);
    // Nothing of what was read is lost on the way to the text.
    EXPECT_TRUE(losses.empty()) << file << ": " << losses.front();
    SceneFileC reader;
    ASSERT_TRUE(reader.read_text(written, nullptr)) << file;
    EXPECT_TRUE(reader.get_messages().empty()) << file << ": " << reader.get_messages().front();
    std::unique_ptr<WzrSceneC> again = reader.take_scene();
    // Dumping saves the nodes, which evaluates them at time 0, in both alike.
    const std::string before = wzrtest::dump_scene_model(*scene);
    const std::string after = wzrtest::dump_scene_model(*again);
    EXPECT_TRUE(before == after) << file << ": " << wzrtest::first_difference(before, after);
  }
}

}  // namespace
