// Golden frames: Kelp4 drawn at 320x240 with 4 samples per pixel, as it is packed and
// played, at a dozen moments, compared with the frames
// committed in tests/e2e/golden/kelp4. When the production changes on purpose,
// scripts/update-golden.sh draws them again (this test with KORV_UPDATE_GOLDEN=1).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/golden_frames.h"
#include "tests/support/png_file.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProject = KORV_SOURCE_DIR "/content/kelp4/kelp4.json";
const fs::path kGoldenFolder = KORV_SOURCE_DIR "/tests/e2e/golden/kelp4";
const fs::path kDifferenceFolder = KORV_GOLDEN_DIFF_DIR "/kelp4";

// Frames at 30 a second, one or two in every section: the forest, the title, the
// wireframe build-up, the core fading in, the drop's flash, the drop, the tunnel, its
// picture drawn as an image, the outro's title and scroller, the logo and the fade.
const std::vector<int> kFrames = {60, 300, 420, 510, 720, 915, 1200, 1590, 1710, 1950, 2160, 2340};

// Mesa's software renderer draws these frames bit for bit alike from run to run, from
// process to process and with any number of its threads. The room left is for another
// CPU's rounding along edges: small channel differences anywhere, and a few pixels
// (0.1%, 76 of 320x240) beyond them. A frame drawn one frame late differs in 0.6% to
// 19% of its pixels by more than 8, so it fails.
constexpr e2e::FrameToleranceC kTolerance{8, 0.001};

bool updating() {
  const char* value = std::getenv("KORV_UPDATE_GOLDEN");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

std::string frame_name(int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.png", frame);
  return name;
}

e2e::PngC solid(std::uint32_t width, std::uint32_t height, std::uint8_t value) {
  e2e::PngC image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, value)};
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
    image.rgba[i] = 255;
  }
  return image;
}

TEST(GoldenFrameComparison, PassesOnlyWithinTheTolerance) {
  struct Case {
    const char* what;
    std::uint32_t width;        // of the actual frame (the expected one is 100x10)
    int shift;                  // added to every channel of every pixel
    std::vector<int> outliers;  // pixels whose green is set 200 apart
    bool alpha_differs;
    bool passes;
    int largest;
    std::size_t beyond;
  };
  const Case cases[] = {
      {"identical", 100, 0, {}, false, true, 0, 0},
      {"every pixel off by the channel tolerance", 100, 8, {}, false, true, 8, 0},
      {"every pixel one beyond it", 100, 9, {}, false, false, 9, 1000},
      {"one pixel in a thousand far off", 100, 0, {517}, false, true, 200, 1},
      {"two pixels in a thousand far off", 100, 0, {0, 999}, false, false, 200, 2},
      {"only alpha differs", 100, 0, {}, true, true, 0, 0},
      {"another size", 99, 0, {}, false, false, 0, 0},
  };
  const e2e::FrameToleranceC tolerance{8, 0.001};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const e2e::PngC expected = solid(100, 10, 20);
    e2e::PngC actual = solid(c.width, 10, static_cast<std::uint8_t>(20 + c.shift));
    for (int pixel : c.outliers) {
      actual.rgba[pixel * 4 + 1] = 220;
    }
    if (c.alpha_differs) {
      actual.rgba[3] = 0;
    }
    const e2e::FrameComparisonC result = e2e::compare_frames(expected, actual, tolerance);
    EXPECT_EQ(result.passes(tolerance), c.passes);
    EXPECT_EQ(result.largest, c.largest);
    EXPECT_EQ(result.beyond, c.beyond);
  }
}

TEST(GoldenFrameComparison, TheDifferencePictureMarksOnlyThePixelsBeyond) {
  const e2e::PngC expected = solid(4, 2, 90);
  e2e::PngC actual = expected;
  actual.rgba[5 * 4 + 2] = 250;  // pixel 5, blue: 160 apart
  actual.rgba[2 * 4 + 0] = 95;   // pixel 2, red: within the tolerance
  const e2e::PngC picture = e2e::difference_picture(expected, actual, kTolerance);
  ASSERT_EQ(picture.rgba.size(), expected.rgba.size());
  for (std::uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const std::uint32_t rgb = picture.pixel(i % 4, i / 4);
    EXPECT_EQ(rgb, i == 5 ? 0xd00000u : 0x1e1e1eu);
  }
}

// Builds the production from its project text in a folder of its own, draws the frames
// and compares each with its golden copy; a frame that differs leaves its difference
// picture and the frame drawn in build/golden-diff/kelp4 and names them.
TEST(Kelp4GoldenFrames, MatchTheCommittedFrames) {
  const fs::path folder = fs::path(::testing::TempDir()) / ("kelp4_golden_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  // Mesa's software renderer, whatever graphics the machine has.
  auto env = e2e::headless_env();
  env["LIBGL_ALWAYS_SOFTWARE"] = "1";
  env["GALLIUM_DRIVER"] = "llvmpipe";
  const auto korv = [&](const std::vector<std::string>& arguments) {
    return e2e::run_process(folder, KORV_BIN_DIR "/korv", arguments, env, std::chrono::seconds(300));
  };
  const e2e::ProcessResultC built = korv({"build", kProject.string(), "-o", "kelp4.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  std::string frames;
  for (int frame : kFrames) {
    frames += (frames.empty() ? "" : ",") + std::to_string(frame);
  }
  const e2e::ProcessResultC drawn =
      korv({"render", "kelp4.dmo", "--out", "frames", "--fps", "30", "--size", "320x240", "--msaa", "4",
            "--frames", frames});
  ASSERT_EQ(drawn.exit_code, 0) << drawn.err;

  if (updating()) {
    fs::create_directories(kGoldenFolder);
    for (const fs::directory_entry& entry : fs::directory_iterator(kGoldenFolder)) {
      if (entry.path().extension() == ".png") {
        fs::remove(entry.path());
      }
    }
    for (int frame : kFrames) {
      fs::copy_file(folder / "frames" / frame_name(frame), kGoldenFolder / frame_name(frame));
    }
    std::printf("wrote %zu golden frames to %s\n", kFrames.size(), kGoldenFolder.c_str());
  }

  std::error_code ignored;
  fs::remove_all(kDifferenceFolder, ignored);
  for (int frame : kFrames) {
    const std::string name = frame_name(frame);
    SCOPED_TRACE(name);
    e2e::PngC expected;
    e2e::PngC actual;
    ASSERT_TRUE(e2e::read_png(folder / "frames" / name, actual)) << "korv render wrote no " << name;
    if (!e2e::read_png(kGoldenFolder / name, expected)) {
      ADD_FAILURE() << "no golden frame " << (kGoldenFolder / name)
                    << "; scripts/update-golden.sh draws the golden frames";
      continue;
    }
    const e2e::FrameComparisonC result = e2e::compare_frames(expected, actual, kTolerance);
    if (result.passes(kTolerance)) {
      continue;
    }
    fs::create_directories(kDifferenceFolder);
    const fs::path picture = kDifferenceFolder / (fs::path(name).stem().string() + ".diff.png");
    const fs::path drawn_copy = kDifferenceFolder / (fs::path(name).stem().string() + ".drawn.png");
    e2e::write_png(picture, e2e::difference_picture(expected, actual, kTolerance));
    e2e::write_png(drawn_copy, actual);
    std::ostringstream what;
    if (result.same_size) {
      what << result.beyond << " of " << result.pixels << " pixels differ by more than " << kTolerance.channel
           << " (at most " << kTolerance.beyond_fraction * 100 << "% may), by up to " << result.largest;
    } else {
      what << "drawn at " << actual.width << "x" << actual.height << ", golden " << expected.width << "x"
           << expected.height;
    }
    ADD_FAILURE() << name << ": " << what.str() << ".\n  difference picture: " << picture
                  << "\n  frame drawn: " << drawn_copy
                  << "\n  If the production changed on purpose, scripts/update-golden.sh draws the golden frames again.";
  }
  fs::remove_all(folder);
}

}  // namespace
