// A converted glTF scene drawn by the WZR Player effect as a production draws it: the
// converter's text imported like any .wzr file shows the model where its own camera
// sees it.
#include <filesystem>

#include "tests/wzr/effect/effect_fixture.h"
#include "tools/convert/scene_convert.h"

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
  ASSERT_TRUE(convert_scene_file((kModels / "glTF2/cameras/Cameras.gltf").string(), {}, converted, error))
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
  for (const auto& [x, y] : {std::pair{2, 2}, std::pair{wzrtest::kWidth - 3, 2},
                             std::pair{2, wzrtest::kHeight - 3},
                             std::pair{wzrtest::kWidth - 3, wzrtest::kHeight - 3}}) {
    EXPECT_FALSE(drawn(x, y)) << x << " " << y;
  }
}

}  // namespace
