// korv play --watch as an author uses it: the project text changes while it plays, and
// the next frames show the change; a broken edit is reported while the last good
// document plays on, and the next good edit is played again.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "tests/e2e/png_file.h"
#include "tests/e2e/process_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One X-Image layer filling a 64 x 48 layout with the white picture, tinted.
std::string project_text(const std::string& tint, const std::string& tint_name = "Tint") {
  return R"({"size": [64, 48], "length": "8b", "tempo": 120,
  "files": [{"name": "white", "path": "white.png"}],
  "layers": [{"effects": [{"class": "X-Image", "params": {
    "Transform": {"Position": [32, 24], "Size": [64, 48]},
    "Image": {"Image": "white"}, "Color": {")" +
         tint_name + R"(": )" + tint + "}}}]}]}\n";
}

void write_text(const fs::path& path, const std::string& text) {
  // As editors save: a new file renamed over the old one.
  const fs::path part = path.string() + ".new";
  std::ofstream(part) << text;
  fs::rename(part, path);
}

// Waits for a file to appear (or for a text in it); false after the limit.
bool wait_for(const fs::path& path, const std::string& text = {},
              std::chrono::seconds limit = 30s) {
  for (const auto give_up = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < give_up; std::this_thread::sleep_for(20ms)) {
    if (fs::exists(path) && (text.empty() || e2e::read_text_file(path).find(text) != std::string::npos)) {
      return true;
    }
  }
  return false;
}

std::uint32_t centre_pixel(const fs::path& png) {
  e2e::PngC image;
  if (!e2e::read_png(png, image) || image.width == 0 || image.height == 0) {
    return 0xdeadbe;
  }
  return image.pixel(image.width / 2, image.height / 2);
}

TEST(KorvWatch, EditsOfTheProjectShowInTheNextFramesAndBrokenOnesKeepTheLastGoodDocument) {
  const fs::path white = fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures/white.png";
  if (!fs::exists(white)) {
    GTEST_SKIP() << "the white picture is missing";
  }
  const fs::path root =
      fs::temp_directory_path() / ("korv_watch_e2e_" + std::to_string(std::random_device{}()));
  fs::create_directories(root / "snapshots");
  fs::copy_file(KORV_EXECUTABLE, root / "korv");
  for (const char* module : {FMOD_MODULE, IMG_MODULE, PNG2_MODULE}) {
    fs::copy_file(module, root / fs::path(module).filename());
  }
  fs::copy_file(white, root / "white.png");
  const fs::path project = root / "project.json";
  write_text(project, project_text("[1, 0, 0, 1]"));

  auto env = e2e::headless_env();
  env["XDG_RUNTIME_DIR"] = fs::temp_directory_path().string();
  env["KORV_PLAY_SNAPSHOTS"] = (root / "snapshots").string();
  const pid_t korv =
      e2e::start_process(root, (root / "korv").string(), {"play", "project.json", "--watch"}, env);
  ASSERT_GT(korv, 0);

  const fs::path snapshots = root / "snapshots";
  EXPECT_TRUE(wait_for(snapshots / "load_0.png"));
  EXPECT_EQ(centre_pixel(snapshots / "load_0.png"), 0xff0000u);

  write_text(project, project_text("[0, 1, 0, 1]"));
  EXPECT_TRUE(wait_for(snapshots / "load_1.png"));
  EXPECT_EQ(centre_pixel(snapshots / "load_1.png"), 0x00ff00u);

  // A parameter that does not exist: reported, and no new document.
  write_text(project, project_text("[0, 0, 1, 1]", "Tnit"));
  EXPECT_TRUE(wait_for(root / ".stderr", "no parameter \"Tnit\""));

  write_text(project, project_text("[0, 0, 1, 1]"));
  EXPECT_TRUE(wait_for(snapshots / "load_2.png"));
  EXPECT_EQ(centre_pixel(snapshots / "load_2.png"), 0x0000ffu);
  EXPECT_FALSE(fs::exists(snapshots / "load_3.png")) << "the broken edit loaded nothing";

  // A file the project imports changes: the project is built again.
  const fs::path caustics = fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures/caustics.png";
  fs::copy_file(caustics, root / "picture.new");
  fs::rename(root / "picture.new", root / "white.png");
  EXPECT_TRUE(wait_for(snapshots / "load_3.png"));

  kill(korv, SIGTERM);
  const e2e::ProcessResultC result = e2e::finish_process(root, korv, 30s);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.err.find("project.json: $.layers[0].effects[0].params.Color.Tnit"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.out.find("reloaded project.json at tick "), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(" ms after the save"), std::string::npos) << result.out;
  fs::remove_all(root);
}

}  // namespace
