// korv view as users run it: the sample scene rendered headless through the in-memory
// document, and the scene files and command lines it refuses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/png_file.h"
#include "tests/e2e/process_run.h"
#include "tests/wzr/effect/scene_text.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleScene = KORV_SOURCE_DIR "/content/sample_scene.wzr";

using e2e::PngC;
using e2e::read_png;

class KorvViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("korv_view_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  e2e::ProcessResultC view(const std::vector<std::string>& arguments) {
    std::vector<std::string> words{"view"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return e2e::run_process(folder_, KORV_BIN_DIR "/korv", words, e2e::headless_env(),
                            std::chrono::seconds(120));
  }

  fs::path folder_;
};

TEST_F(KorvViewTest, RendersTheSampleSceneThroughItsCamera) {
  const e2e::ProcessResultC run =
      view({kSampleScene, "--render", (folder_ / "frames").string(), "--fps", "2", "--frames", "0,9"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("rendered 2 frames of 640x480"), std::string::npos) << run.out;
  PngC first, later;
  ASSERT_TRUE(read_png(folder_ / "frames" / "frame_000000.png", first));
  ASSERT_TRUE(read_png(folder_ / "frames" / "frame_000009.png", later));
  ASSERT_EQ(first.width, 640u);
  ASSERT_EQ(first.height, 480u);
  // The camera looks at the ball: something lit at the centre, the black background in
  // the top corner, and the orbit changes the picture.
  EXPECT_NE(first.pixel(320, 240), 0u);
  EXPECT_EQ(first.pixel(2, 2), 0u);
  int differing = 0;
  for (std::uint32_t y = 0; y < 480; y += 8) {
    for (std::uint32_t x = 0; x < 640; x += 8) {
      differing += first.pixel(x, y) != later.pixel(x, y) ? 1 : 0;
    }
  }
  EXPECT_GT(differing, 500);
}

// The document lasts as long as the scene: 300 frames at 30 per second, 10 seconds.
TEST_F(KorvViewTest, TheDocumentLastsAsLongAsTheScene) {
  const e2e::ProcessResultC run =
      view({kSampleScene, "--render", (folder_ / "frames").string(), "--fps", "1", "--size", "64x48"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("rendered 10 frames of 64x48"), std::string::npos) << run.out;
}

TEST_F(KorvViewTest, RefusesWhatItCannotShow) {
  const fs::path no_camera = folder_ / "no_camera.wzr";
  std::ofstream(no_camera) << wzrtest::header() << wzrtest::materials({wzrtest::MaterialText{}})
                           << wzrtest::quad(wzrtest::QuadText{});
  const std::string out = (folder_ / "frames").string();
  struct Case {
    std::vector<std::string> arguments;
    int exit_code;
    const char* message;
  };
  const Case cases[] = {
      {{kSampleScene, "--render", out, "--camera", "1"}, 1, "not one of the scene's 1 cameras"},
      {{kSampleScene, "--render", out, "--mode", "9"}, 2, "--mode takes a drawing mode"},
      {{kSampleScene, "--render", out, "--camera", "-1"}, 2, "--camera takes"},
      {{kSampleScene, "--fps", "10"}, 2, "--fps goes with --render"},
      {{(folder_ / "missing.wzr").string(), "--render", out}, 1, "cannot read the scene file"},
      {{no_camera.string(), "--render", out}, 1, "no camera"},
      {{}, 2, "expects one scene file"},
  };
  for (const Case& c : cases) {
    const e2e::ProcessResultC run = view(c.arguments);
    SCOPED_TRACE(run.err);
    EXPECT_EQ(run.exit_code, c.exit_code);
    EXPECT_NE(run.err.find(c.message), std::string::npos);
  }
  EXPECT_FALSE(fs::exists(folder_ / "frames" / "frame_000000.png"));
}

}  // namespace
