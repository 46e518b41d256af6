// korv edit on a real X server (Xvfb), driven by xdotool as a person would: a drag of
// the image in the preview moves it, Ctrl+S saves, Ctrl+Q closes. The saved project
// text holds the moved position. Skipped without Xvfb or xdotool.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tests/support/process_run.h"
#include "tests/support/x_server.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// Gives each test an X server and a fresh folder with a one-image project. A skip in SetUp keeps
// the test body from running, but TearDown still runs.
class KorvEditOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/xdotool", X_OK) != 0) {
      GTEST_SKIP() << "xdotool is not installed";
    }
    server_ = std::make_unique<e2e::XServerC>("1280x720x24");
    if (server_->display().empty()) {
      GTEST_SKIP() << "no X server: " << server_->why_not();
    }
    folder_ = fs::path(testing::TempDir()) / ("korv_edit_x_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    // xdotool runs in a folder of its own so that its caught output stays apart from that of the
    // editor, which is running in folder_ at the same time.
    fs::create_directories(folder_ / "xdotool");
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures/white.png", folder_ / "white.png");
    std::ofstream(folder_ / "plate.json") << R"({
  "name": "Plate",
  "length": "8b",
  "files": [{"name": "white", "path": "white.png"}],
  "layers": [{"name": "plate", "effects": [{"class": "X-Image", "name": "plate", "params": {
    "Transform": {"Position": [320, 240], "Size": [200, 160]},
    "Image": {"Image": "white"}}}]}]
}
)";
  }
  void TearDown() override {
    // After an early skip the pointer is still null and the path empty; both calls then do
    // nothing.
    server_.reset();
    fs::remove_all(folder_);
  }

  e2e::ProcessResultC xdotool(std::vector<std::string> arguments) {
    return e2e::run_process(folder_ / "xdotool", "/usr/bin/xdotool", arguments,
                            {{"DISPLAY", server_->display()}}, std::chrono::seconds(10));
  }

  std::unique_ptr<e2e::XServerC> server_;
  fs::path folder_;
};

TEST_F(KorvEditOnX, DragInThePreviewMovesTheImage) {
  auto env = e2e::headless_env();
  // xdotool needs a visible window to find and drag in, so the headless setting is overridden and
  // SDL is pointed at the X11 display of this test's server.
  env["KORV_HEADLESS"] = std::nullopt;
  env["SDL_VIDEODRIVER"] = "x11";
  env["DISPLAY"] = server_->display();
  env["XDG_RUNTIME_DIR"] = folder_.string();
  const pid_t editor = e2e::start_process(folder_, KORV_EXECUTABLE,
                                          {"edit", "plate.json", "--window", "1280x720"}, env);
  std::string window;
  // Polls for up to 150 pauses of 100 ms, about 15 seconds plus the time the searches take, and
  // stops at the first match.
  for (int attempt = 0; attempt < 150 && window.empty(); ++attempt) {
    const std::vector<std::string> ids =
        e2e::text_lines(xdotool({"search", "--onlyvisible", "--name", "^korv edit: plate.json"}).out);
    if (!ids.empty()) {
      window = ids.front();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  // The streamed part is evaluated just on failure, so the editor is finished here in that case
  // and at the end of the test otherwise.
  ASSERT_FALSE(window.empty()) << e2e::finish_process(folder_, editor, std::chrono::seconds(5)).err;
  // The window is as large as the screen, 1280x720, so at 0, 0 all of it can be reached by the
  // pointer. Focus matters for the later key presses, which name no window.
  xdotool({"windowmove", "--sync", window, "0", "0"});
  xdotool({"windowfocus", "--sync", window});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  // The 640 x 480 layout letterboxed into the preview (the window less the inspector,
  // the menu and the timeline) is 578 x 434 pixels at (161, 28): its centre, where the
  // plate is, is at (450, 245), and 90 pixels are 99.6 layout units.
  const std::string x0 = "450", y0 = "245";
  EXPECT_EQ(xdotool({"mousemove", "--window", window, x0, y0}).exit_code, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  xdotool({"mousedown", "1"});
  // Six moves of 15 pixels, from 465 to 540, make the 90 pixel drag. The pauses spread the motion
  // out in time instead of making one jump.
  for (int step = 1; step <= 6; ++step) {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    xdotool({"mousemove", "--window", window, std::to_string(450 + 15 * step), y0});
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  xdotool({"key", "ctrl+s"});
  // Waits up to about 5 seconds for the save to produce plate.dmo, so that Ctrl+Q is not sent
  // ahead of it. The folder started empty, so the file can't be left from an earlier run.
  for (int attempt = 0; attempt < 100 && !fs::exists(folder_ / "plate.dmo"); ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  xdotool({"key", "ctrl+q"});
  const e2e::ProcessResultC result = e2e::finish_process(folder_, editor, std::chrono::seconds(20));
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ASSERT_TRUE(fs::exists(folder_ / "plate.dmo")) << result.err;
  const nlohmann::json saved = nlohmann::json::parse(e2e::read_text_file(folder_ / "plate.json"));
  const nlohmann::json& position = saved["layers"][0]["effects"][0]["params"]["Transform"]["Position"];
  ASSERT_TRUE(position.is_array()) << position.dump();
  // The expected x is 419.6. One pixel is about 1.1 layout units, so the tolerance of 3 allows for
  // under three pixels. The drag was level, so y has to stay within 1 of 240.
  EXPECT_NEAR(position[0].get<double>(), 320 + 99.6, 3.0);
  EXPECT_NEAR(position[1].get<double>(), 240, 1.0);
}

}  // namespace
