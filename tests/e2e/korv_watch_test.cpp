// korv play --watch as an author uses it: the project text changes while it plays, and
// the next frames show the change; a broken edit is reported while the last good
// document plays on, and the next good edit is played again.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/process_run.h"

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

const fs::path kPngSuite = fs::path(KORV_SOURCE_DIR) / "../shared/corpus/img/png";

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

// A run folder as korv play --watch finds it beside an author's project: korv, the
// modules it reads pictures with, white.png and a snapshots folder.
fs::path watch_folder(const std::string& name) {
  const fs::path root = fs::temp_directory_path() /
                        ("korv_watch_" + name + "_" + std::to_string(std::random_device{}()));
  fs::create_directories(root / "snapshots");
  fs::copy_file(KORV_EXECUTABLE, root / "korv");
  for (const char* module : {FMOD_MODULE, IMG_MODULE, PNG2_MODULE}) {
    fs::copy_file(module, root / fs::path(module).filename());
  }
  fs::copy_file(fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures/white.png", root / "white.png");
  return root;
}

pid_t start_watch(const fs::path& root, const std::vector<std::string>& options = {}) {
  auto env = e2e::headless_env();
  env["XDG_RUNTIME_DIR"] = fs::temp_directory_path().string();
  env["KORV_PLAY_SNAPSHOTS"] = (root / "snapshots").string();
  std::vector<std::string> arguments = {"play", "project.json", "--watch"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  return e2e::start_process(root, (root / "korv").string(), arguments, env);
}

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// User and system CPU time a process has used so far, from /proc/PID/stat.
std::chrono::duration<double> cpu_time_of(pid_t pid) {
  const std::string stat = e2e::read_text_file("/proc/" + std::to_string(pid) + "/stat");
  // The fields after the program's name, which is in parentheses and may hold blanks.
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  double user = 0;
  double system = 0;
  // State, then 10 fields, then utime and stime (fields 14 and 15 of the whole line).
  for (int i = 0; i < 11 && fields >> field; ++i) {
  }
  fields >> user >> system;
  return std::chrono::duration<double>((user + system) / static_cast<double>(sysconf(_SC_CLK_TCK)));
}

TEST(KorvWatch, AFileThatBrokeTheBuildIsWatchedUntilItIsFixed) {
  if (!fs::exists(fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures/white.png")) {
    GTEST_SKIP() << "the white picture is missing";
  }
  const fs::path root = watch_folder("broken_file");
  write_text(root / "project.json", project_text("[1, 1, 1, 1]"));
  const fs::path white = root / "white.png";
  const fs::path good = root / "good.png";
  fs::copy_file(white, good);
  const pid_t korv = start_watch(root);
  ASSERT_GT(korv, 0);
  ASSERT_TRUE(wait_for(root / "snapshots" / "load_0.png"));

  // Each way the picture breaks fails the build; putting it back must reload, although
  // only the picture changes and the project text stays as it was.
  struct Case {
    const char* what;
    void (*breaks)(const fs::path& picture);
    const char* error;
  };
  const Case cases[] = {
      {"not a picture", [](const fs::path& picture) { write_text(picture, "not a picture\n"); },
       "$.files[0].path: white.png: "},
      {"gone", [](const fs::path& picture) { fs::remove(picture); },
       "$.files[0].path: no file white.png"},
      // A real damaged picture: PngSuite's file with a broken chunk checksum.
      {"damaged",
       [](const fs::path& picture) {
         fs::copy_file(kPngSuite / "xcsn0g01.png", picture.string() + ".new");
         fs::rename(picture.string() + ".new", picture);
       },
       "$.files[0].path: white.png: "},
  };
  int loads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "damaged" && !fs::exists(kPngSuite / "xcsn0g01.png")) {
      continue;  // the shared corpus is not beside this checkout
    }
    const std::size_t errors = count_of(e2e::read_text_file(root / ".stderr"), c.error);
    c.breaks(white);
    for (const auto give_up = std::chrono::steady_clock::now() + 30s;
         count_of(e2e::read_text_file(root / ".stderr"), c.error) == errors &&
         std::chrono::steady_clock::now() < give_up;) {
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_GT(count_of(e2e::read_text_file(root / ".stderr"), c.error), errors)
        << e2e::read_text_file(root / ".stderr");
    fs::copy_file(good, root / "picture.new");
    fs::rename(root / "picture.new", white);
    ++loads;
    EXPECT_TRUE(wait_for(root / "snapshots" / ("load_" + std::to_string(loads) + ".png")))
        << "the fixed picture was not reloaded";
  }

  kill(korv, SIGTERM);
  const e2e::ProcessResultC result = e2e::finish_process(root, korv, 30s);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(count_of(result.out, "reloaded project.json at tick "), static_cast<std::size_t>(loads))
      << result.out;
  fs::remove_all(root);
}

TEST(KorvWatch, RestsAtTheEndUntilSomethingChanges) {
  if (!fs::exists(fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures/white.png")) {
    GTEST_SKIP() << "the white picture is missing";
  }
  const fs::path root = watch_folder("rest");
  write_text(root / "project.json", project_text("[1, 0, 0, 1]"));
  // From the end on: the last frame stays, paused, as after playing to the end.
  const pid_t korv = start_watch(root, {"--from", "8192"});
  ASSERT_GT(korv, 0);
  ASSERT_TRUE(wait_for(root / "snapshots" / "load_0.png"));
  std::this_thread::sleep_for(200ms);

  const auto cpu_before = cpu_time_of(korv);
  const auto wall_before = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(1s);
  const auto cpu_used = cpu_time_of(korv) - cpu_before;
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wall_before;
  const double share = cpu_used / wall;
  std::printf("korv play --watch at the end used %.1f %% of a core over %.2f s\n", share * 100.0,
              wall.count());
  // Drawing flat out takes a whole core; resting takes a small fraction of one (the
  // goal of below 2 % is measured by bench/play_idle_bench).
  EXPECT_LT(share, 0.2);

  // Still awake: an edit is built and drawn.
  write_text(root / "project.json", project_text("[0, 1, 0, 1]"));
  EXPECT_TRUE(wait_for(root / "snapshots" / "load_1.png"));
  EXPECT_EQ(centre_pixel(root / "snapshots" / "load_1.png"), 0x00ff00u);

  kill(korv, SIGTERM);
  const e2e::ProcessResultC result = e2e::finish_process(root, korv, 30s);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  // The tick where it rests: the last one of the scene of 8 beats (8192 ticks).
  EXPECT_NE(result.out.find("reloaded project.json at tick 8191 "), std::string::npos) << result.out;
  // Over more than a second of rest it drew the first frame and the edit's, and at most
  // a few the window asked for: not a frame every few milliseconds.
  const std::size_t played = result.out.find("played ");
  ASSERT_NE(played, std::string::npos) << result.out;
  EXPECT_LE(std::stoi(result.out.substr(played + 7)), 5) << result.out;
  fs::remove_all(root);
}

}  // namespace
