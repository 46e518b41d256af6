// korv view as users run it: the sample scene rendered headless through the in-memory
// document, and the scene files and command lines it refuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "animation/object/module_object.h"
#include "tests/support/png_file.h"
#include "tests/support/process_run.h"
#include "tests/support/scene_text.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/mesh.h"

namespace {

namespace fs = std::filesystem;

const std::string kSampleScene = KORV_SOURCE_DIR "/content/sample_scene.wzr";

using e2e::PngC;
using e2e::read_png;

class KorvViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps runs from other build trees on the same machine apart.
    folder_ = fs::path(::testing::TempDir()) /
              ("korv_view_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(getpid()));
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

// --msaa draws the scene with that many samples per pixel: every edge gains colours
// between its two sides, so the picture holds more distinct colours.
TEST_F(KorvViewTest, MsaaSmoothsTheEdges) {
  auto distinct_colours = [](const PngC& frame) {
    std::set<std::uint32_t> colours;
    for (std::uint32_t y = 0; y < frame.height; ++y) {
      for (std::uint32_t x = 0; x < frame.width; ++x) {
        colours.insert(frame.pixel(x, y));
      }
    }
    return colours.size();
  };
  PngC hard, smooth;
  ASSERT_EQ(view({kSampleScene, "--render", (folder_ / "hard").string(), "--frames", "0"}).exit_code, 0);
  const e2e::ProcessResultC run = view(
      {kSampleScene, "--render", (folder_ / "smooth").string(), "--frames", "0", "--msaa", "4"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  ASSERT_TRUE(read_png(folder_ / "hard" / "frame_000000.png", hard));
  ASSERT_TRUE(read_png(folder_ / "smooth" / "frame_000000.png", smooth));
  // The same picture, its edges drawn differently.
  EXPECT_EQ(smooth.pixel(2, 2), 0u);
  EXPECT_NE(smooth.pixel(320, 240), 0u);
  EXPECT_NE(hard.rgba, smooth.rgba);
  EXPECT_GT(distinct_colours(smooth), distinct_colours(hard) + 100);
}

// The document lasts as long as the scene: 300 frames at 30 per second, 10 seconds.
TEST_F(KorvViewTest, TheDocumentLastsAsLongAsTheScene) {
  const e2e::ProcessResultC run =
      view({kSampleScene, "--render", (folder_ / "frames").string(), "--fps", "1", "--size", "64x48"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("rendered 10 frames of 64x48"), std::string::npos) << run.out;
}

// Times as project texts write them: the scene's 10 seconds from its eighth on.
TEST_F(KorvViewTest, RendersFromATimeInSecondsOrBeats) {
  const std::string out = (folder_ / "frames").string();
  for (const char* from : {"8s", "16b", "16384"}) {
    SCOPED_TRACE(from);
    fs::remove_all(out);
    const e2e::ProcessResultC run =
        view({kSampleScene, "--render", out, "--fps", "1", "--size", "64x48", "--from", from});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_NE(run.out.find("rendered 2 frames of 64x48"), std::string::npos) << run.out;
  }
  const e2e::ProcessResultC past = view({kSampleScene, "--render", out, "--from", "10s"});
  EXPECT_EQ(past.exit_code, 1);
  EXPECT_EQ(e2e::text_lines(past.err),
            std::vector<std::string>{"korv view: --from (tick 20480) is not before the scene's "
                                     "end (tick 20480): there is no frame to draw"});
}

TEST_F(KorvViewTest, RefusesWhatItCannotShow) {
  const fs::path empty = folder_ / "empty.wzr";
  std::ofstream{empty};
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
      {{kSampleScene, "--render", out, "--camera", "automatic"}, 2, "--camera takes"},
      {{kSampleScene, "--render", out, "--orbit", "-2"}, 2, "--orbit takes"},
      {{kSampleScene, "--render", out, "--orbit", "nan"}, 2, "--orbit takes"},
      {{kSampleScene, "--fps", "10"}, 2, "--fps goes with --render"},
      {{kSampleScene, "--attributes", "merge"}, 2, "--attributes takes ask, replace or keep"},
      {{kSampleScene, "--render", out, "--window", "80x60"}, 2, "do not go with --render"},
      {{kSampleScene, "--window", "80x60", "--fullscreen"}, 2, "exclude each other"},
      {{kSampleScene, "--window", "80"}, 2, "--window takes a size"},
      {{(folder_ / "missing.wzr").string(), "--render", out}, 1, "cannot read the scene file"},
      {{empty.string(), "--render", out}, 1, "the file is empty"},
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

// The share of sampled pixels that differ from the top left one: 0 for one colour.
double non_uniform_share(const PngC& image) {
  int differing = 0, sampled = 0;
  for (std::uint32_t y = 0; y < image.height; y += 2) {
    for (std::uint32_t x = 0; x < image.width; x += 2) {
      differing += image.pixel(x, y) != image.pixel(0, 0) ? 1 : 0;
      ++sampled;
    }
  }
  return static_cast<double>(differing) / sampled;
}

// Pixels of the outermost rows and columns that are not the black background.
int lit_edge_pixels(const PngC& image) {
  int lit = 0;
  for (std::uint32_t x = 0; x < image.width; ++x) {
    lit += (image.pixel(x, 0) != 0 ? 1 : 0) + (image.pixel(x, image.height - 1) != 0 ? 1 : 0);
  }
  for (std::uint32_t y = 0; y < image.height; ++y) {
    lit += (image.pixel(0, y) != 0 ? 1 : 0) + (image.pixel(image.width - 1, y) != 0 ? 1 : 0);
  }
  return lit;
}

// An export as most are: no camera, no light, no animated material colours, only the
// material's fixed colours; and one with no material list, drawn in its wire colour.
TEST_F(KorvViewTest, ShowsPlainExportsInTheirOwnColours) {
  const std::string fixed_colours =
      "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n\t\t*MATERIAL_AMBIENT 0 0 0\n"
      "\t\t*MATERIAL_DIFFUSE 1 0 0\n\t\t*MATERIAL_SPECULAR 0 0 0\n\t}\n}\n";
  wzrtest::QuadText blue;
  blue.wire = {0, 0, 1};
  struct Case {
    const char* what;
    std::string text;
    int channel;  // 0 red, 1 green, 2 blue: the one that must lead at the centre
  };
  const Case cases[] = {
      {"fixed colours", wzrtest::header() + fixed_colours + wzrtest::quad({}), 0},
      {"wire colour", wzrtest::header() + wzrtest::quad(blue), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A plain export: korv view converts it, as korv build does, with its fill-ins.
    const fs::path scene = folder_ / "plain.ase";
    std::ofstream(scene) << c.text;
    const fs::path frames = folder_ / c.what;
    for (const char* mode : {"3", "0"}) {
      SCOPED_TRACE(std::string("mode ") + mode);
      const e2e::ProcessResultC run = view({scene.string(), "--mode", mode, "--orbit", "0", "--render",
                                            frames.string(), "--frames", "0", "--size", "160x120"});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      PngC image;
      ASSERT_TRUE(read_png(frames / "frame_000000.png", image));
      EXPECT_GT(non_uniform_share(image), 0.01);
      EXPECT_EQ(lit_edge_pixels(image), 0);
      if (std::string(mode) == "3") {
        const std::uint32_t centre = image.pixel(80, 60);
        const int value[3] = {static_cast<int>(centre >> 16), static_cast<int>((centre >> 8) & 0xFF),
                              static_cast<int>(centre & 0xFF)};
        for (int k = 0; k < 3; ++k) {
          if (k != c.channel) {
            EXPECT_GT(value[c.channel], value[k] + 20) << std::hex << centre;
          }
        }
      }
    }
  }
}

// Played in a window (offscreen here), the scene loops until the window is closed (or
// the automation's frame count is reached); a texture that is missing is said once and the node is
// drawn all the same.
TEST_F(KorvViewTest, PlaysTheSceneInALoop) {
  const fs::path scene = folder_ / "textured.wzr";
  wzrtest::MaterialText first, second;
  first.bitmap = "C:\\maps\\Missing.TGA";
  second.bitmap = "maps/missing.tga";
  wzrtest::QuadText quad;
  quad.texture_vertices = true;
  std::ofstream(scene) << wzrtest::header(30, 0, 5) << wzrtest::materials({first, second})
                       << wzrtest::quad(quad);
  std::map<std::string, std::optional<std::string>> env = e2e::headless_env();
  env["KORV_VIEW_FRAMES"] = "200";
  const e2e::ProcessResultC run =
      e2e::run_process(folder_, KORV_BIN_DIR "/korv", {"view", scene.string()}, env,
                       std::chrono::seconds(120));
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // Far more frames than the scene's 6 at 30 per second: it loops.
  EXPECT_NE(run.out.find("played 200 frames"), std::string::npos) << run.out;
  std::size_t said = 0;
  for (std::size_t at = run.err.find("is not found"); at != std::string::npos;
       at = run.err.find("is not found", at + 1)) {
    ++said;
  }
  EXPECT_EQ(said, 1u) << run.err;
}

// A red and blue checker of 4 x 4 pixels as a 24-bit TGA (rows from the bottom) or BMP.
std::vector<std::uint8_t> checker(bool bmp) {
  auto le = [](std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
  };
  std::vector<std::uint8_t> file;
  if (bmp) {
    file = {'B', 'M'};
    for (const std::uint32_t v : {54u + 48u, 0u, 54u, 40u, 4u, 4u}) {
      le(file, v, 4);
    }
    le(file, 1, 2);
    le(file, 24, 2);
    for (const std::uint32_t v : {0u, 48u, 2835u, 2835u, 0u, 0u}) {
      le(file, v, 4);
    }
  } else {
    file = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    le(file, 4, 2);
    le(file, 4, 2);
    file.insert(file.end(), {24, 0});
  }
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      const bool red = (x / 2 + y / 2) % 2 == 0;
      file.insert(file.end(), {static_cast<std::uint8_t>(red ? 0 : 255), 0,
                               static_cast<std::uint8_t>(red ? 255 : 0)});
    }
  }
  return file;
}

// Textures as exports name them (another machine's folders, any case) in the formats
// they use most, drawn on the model; without the file, the model is drawn untextured.
TEST_F(KorvViewTest, DrawsTgaAndBmpTextures) {
  for (const char* extension : {"tga", "bmp"}) {
    SCOPED_TRACE(extension);
    const bool bmp = std::string(extension) == "bmp";
    fs::create_directories(folder_ / "Maps");
    const fs::path texture = folder_ / "Maps" / (std::string("Checker.") + (bmp ? "BMP" : "TGA"));
    const std::vector<std::uint8_t> bytes = checker(bmp);
    std::ofstream(texture, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    wzrtest::MaterialText material;
    material.diffuse = {1, 1, 1};
    material.ambient = {1, 1, 1};
    material.bitmap = std::string("D:\\art\\maps\\checker.") + extension;
    wzrtest::QuadText quad;
    quad.texture_vertices = true;
    const fs::path scene = folder_ / "textured.wzr";
    std::ofstream(scene) << wzrtest::header() << wzrtest::materials({material}) << wzrtest::quad(quad);
    for (const bool present : {true, false}) {
      SCOPED_TRACE(present ? "texture found" : "texture missing");
      if (!present) {
        fs::remove(texture);
      }
      const fs::path frames = folder_ / (present ? "with" : "without");
      const e2e::ProcessResultC run = view({scene.string(), "--camera", "auto", "--orbit", "0",
                                            "--render", frames.string(), "--frames", "0", "--size",
                                            "160x120"});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      EXPECT_EQ(run.err.find("not found") == std::string::npos, present) << run.err;
      PngC image;
      ASSERT_TRUE(read_png(frames / "frame_000000.png", image));
      int red = 0, blue = 0;
      for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
          const std::uint32_t p = image.pixel(x, y);
          const int r = static_cast<int>(p >> 16), b = static_cast<int>(p & 0xFF);
          red += r > 100 && r > 3 * b ? 1 : 0;
          blue += b > 100 && b > 3 * r ? 1 : 0;
        }
      }
      EXPECT_GT(non_uniform_share(image), 0.01);
      EXPECT_EQ(red > 200, present) << red;
      EXPECT_EQ(blue > 200, present) << blue;
    }
  }
}

const fs::path kCorpus = fs::path(KORV_SOURCE_DIR) / ".." / "shared" / "corpus" / "ase";

// The corpus exports the importer reads and that have faces to draw.
std::vector<fs::path> drawable_corpus_files() {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(kCorpus)) {
    ModulePtr<WzrImporterC> importer(new WzrImporterC());
    if (!entry.is_regular_file() || !importer->load_file(entry.path().c_str(), nullptr)) {
      continue;
    }
    int faces = 0;
    for (std::int32_t i = 0; i < importer->get_geometry_count(); ++i) {
      faces += importer->get_geometry(i)->get_face_count();
    }
    if (faces > 0) {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// Every real export with geometry shows its model, through its own camera or the
// viewer's, and the viewer's keeps the whole model inside the frame.
TEST_F(KorvViewTest, EveryCorpusExportShowsItsModel) {
  if (!fs::is_directory(kCorpus)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  const std::vector<fs::path> files = drawable_corpus_files();
  EXPECT_GE(files.size(), 20u);
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    for (const char* camera : {"0", "auto"}) {
      SCOPED_TRACE(std::string("camera ") + camera);
      const fs::path frames = folder_ / camera;
      std::vector<std::string> arguments{file.string(), "--render", frames.string(), "--frames", "0",
                                         "--size", "160x120"};
      // The scene's first camera, where it has one.
      if (std::string(camera) == "auto") {
        arguments.insert(arguments.end(), {"--camera", "auto"});
      }
      const e2e::ProcessResultC run = view(arguments);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      PngC image;
      ASSERT_TRUE(read_png(frames / "frame_000000.png", image));
      EXPECT_GT(non_uniform_share(image), 0.0);
      if (std::string(camera) == "auto") {
        EXPECT_EQ(lit_edge_pixels(image), 0);
      }
      fs::remove_all(frames);
    }
  }
}

// The viewer's camera turns around the model (a quarter turn a second here) and keeps
// it in frame all the way round.
TEST_F(KorvViewTest, TheViewersCameraTurnsAroundTheModel) {
  const fs::path file = kCorpus / "assimp_assimp__test__models__ASE__ThreeCubesGreen.ASE";
  if (!fs::is_regular_file(file)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  const fs::path frames = folder_ / "frames";
  const e2e::ProcessResultC run = view({file.string(), "--orbit", "4", "--fps", "2", "--render",
                                        frames.string(), "--size", "160x120"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // 100 frames at 30 per second: 3.33 s, 7 frames at 2 per second.
  EXPECT_NE(run.out.find("rendered 7 frames"), std::string::npos) << run.out;
  PngC first, image;
  ASSERT_TRUE(read_png(frames / "frame_000000.png", first));
  for (const char* name : {"frame_000002.png", "frame_000004.png", "frame_000006.png"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(read_png(frames / name, image));
    EXPECT_GT(non_uniform_share(image), 0.01);
    EXPECT_EQ(lit_edge_pixels(image), 0);
    int differing = 0;
    for (std::uint32_t y = 0; y < image.height; ++y) {
      for (std::uint32_t x = 0; x < image.width; ++x) {
        differing += image.pixel(x, y) != first.pixel(x, y) ? 1 : 0;
      }
    }
    EXPECT_GT(differing, 500);
  }
}

}  // namespace
