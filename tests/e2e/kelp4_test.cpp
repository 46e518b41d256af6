// The default production: its project text builds, its document survives dump ->
// build byte for byte, the timeline evaluates the sections it was cut to, and frames
// rendered headless show something and change where the timeline says they should.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kProject = KORV_SOURCE_DIR "/content/kelp4/kelp4.json";
// 128 beats per minute, subdivision 4: 1024 ticks a beat.
constexpr int kBeat = 1024;

class Kelp4Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // ctest runs each test in its own process, side by side: one folder per process.
    folder_ = fs::path(::testing::TempDir()) / ("kelp4_e2e_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    built_ = korv({"build", kProject.string(), "-o", "kelp4.dmo"});
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  static e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
    return e2e::run_process(folder_, KORV_BIN_DIR "/korv", arguments, e2e::headless_env(),
                            std::chrono::seconds(300));
  }
  void SetUp() override { ASSERT_EQ(built_.exit_code, 0) << built_.err; }

  static fs::path folder_;
  static e2e::ProcessResultC built_;
};

fs::path Kelp4Test::folder_;
e2e::ProcessResultC Kelp4Test::built_;

TEST_F(Kelp4Test, BuildsWithoutWarningsAndRoundTripsExactly) {
  EXPECT_EQ(built_.err, "");
  const e2e::ProcessResultC dumped = korv({"dump", "kelp4.dmo", "--json"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  std::ofstream(folder_ / "kelp4.json") << dumped.out;
  const e2e::ProcessResultC again = korv({"build", "kelp4.json", "-o", "again.dmo"});
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_TRUE(e2e::read_text_file(folder_ / "kelp4.dmo") == e2e::read_text_file(folder_ / "again.dmo"));
  const e2e::ProcessResultC redumped = korv({"dump", "again.dmo", "--json"});
  json first = json::parse(dumped.out);
  json second = json::parse(redumped.out);
  first.erase("document");
  second.erase("document");
  EXPECT_EQ(first, second);
  EXPECT_EQ(first["music"], "kelp4.mp3");
  EXPECT_EQ(first["scene"]["beats_per_minute"], 128);
}

// What each section evaluates: the effects' names, in the frame's order.
TEST_F(Kelp4Test, TheTimelineFollowsTheMusicsSections) {
  struct Case {
    const char* section;
    int ticks;
    std::vector<std::string> effects;
  };
  // Frame order: the last layer first. The forest and the outro carry a caustics
  // layer of light (X-Image, added) above them; the core its star field (a second
  // WZR Player drawn after it).
  const Case cases[] = {
      {"intro: the forest under its caustics", 4 * kBeat, {"WZR Player", "X-Image"}},
      {"title over the forest", 20 * kBeat, {"WZR Player", "X-Image", "WZR Player"}},
      {"build-up in wireframe", 36 * kBeat, {"WZR Player", "X-Image"}},
      {"the core fades in over the forest", 50 * kBeat,
       {"WZR Player", "X-Image", "WZR Player", "WZR Player"}},
      {"the drop's flash over the core", 64 * kBeat, {"WZR Player", "WZR Player", "X-Image"}},
      {"drop", 80 * kBeat, {"WZR Player", "WZR Player"}},
      {"tunnel with the nested scene", 110 * kBeat, {"WZR Player", "Scene Effect"}},
      {"and its picture drawn as an image", 120 * kBeat, {"WZR Player", "Scene Effect", "X-Image"}},
      {"outro: closing title and scroller", 150 * kBeat, {"WZR Player", "X-Image", "WZR Player", "X-Image"}},
      {"logo, then the fade to black", 165 * kBeat,
       {"WZR Player", "X-Image", "X-Image", "X-Image", "X-Image"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    const e2e::ProcessResultC run = korv({"eval", "kelp4.dmo", "--at", std::to_string(c.ticks)});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> classes;
    for (const json& effect : json::parse(run.out)) {
      classes.push_back(effect["class"]);
    }
    EXPECT_EQ(classes, c.effects);
  }
}

struct FrameLookC {
  double spread = 0;  // standard deviation of the brightness
  std::size_t colours = 0;
};

FrameLookC look_at(const e2e::PngC& image) {
  double sum = 0;
  double squares = 0;
  std::set<std::uint32_t> colours;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint32_t rgb = image.pixel(x, y);
      const double value = ((rgb >> 16) & 255) + ((rgb >> 8) & 255) + (rgb & 255);
      sum += value;
      squares += value * value;
      colours.insert(rgb);
    }
  }
  const double count = static_cast<double>(image.width) * image.height;
  return {std::sqrt(std::max(0.0, squares / count - (sum / count) * (sum / count))), colours.size()};
}

double mean_difference(const e2e::PngC& a, const e2e::PngC& b) {
  double total = 0;
  for (std::size_t i = 0; i < a.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      total += std::abs(static_cast<int>(a.rgba[i + c]) - static_cast<int>(b.rgba[i + c]));
    }
  }
  return total / static_cast<double>(a.rgba.size() / 4 * 3);
}

TEST_F(Kelp4Test, FramesShowSomethingAndChangeWithTheSections) {
  // Seconds 6 (forest), 10 (title), 17 (wireframe), 40 (core), 55 (tunnel), 70 (outro).
  const std::vector<int> seconds = {6, 10, 17, 40, 55, 70};
  std::string frames;
  for (int second : seconds) {
    frames += (frames.empty() ? "" : ",") + std::to_string(second * 30);
  }
  const e2e::ProcessResultC run =
      korv({"render", "kelp4.dmo", "--out", "frames", "--fps", "30", "--size", "320x240", "--frames", frames});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::vector<e2e::PngC> images(seconds.size());
  for (std::size_t i = 0; i < seconds.size(); ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%06d.png", seconds[i] * 30);
    ASSERT_TRUE(e2e::read_png(folder_ / "frames" / name, images[i])) << name;
    const FrameLookC look = look_at(images[i]);
    EXPECT_GT(look.spread, 12.0) << "second " << seconds[i] << " is nearly flat";
    EXPECT_GT(look.colours, 200u) << "second " << seconds[i];
  }
  for (std::size_t i = 0; i < images.size(); ++i) {
    for (std::size_t j = i + 1; j < images.size(); ++j) {
      EXPECT_GT(mean_difference(images[i], images[j]), 8.0)
          << "seconds " << seconds[i] << " and " << seconds[j] << " look alike";
    }
  }
}

}  // namespace
