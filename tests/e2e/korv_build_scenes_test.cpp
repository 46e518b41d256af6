// Plain scene exports in productions, as users build them: korv build converts them,
// fills in what the WZR form leaves out (and says so), maps their texture names to the
// project's pictures, writes the converted text where a reload finds it, and the
// rendered frames show the model; every corpus export builds and shows, each mesh
// drawn where its export's vertex list puts it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/png_file.h"
#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kWalkthrough = KORV_SOURCE_DIR "/content/walkthrough";
const fs::path kCorpus = KORV_SOURCE_DIR "/../shared/corpus/ase";

class KorvBuildScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) /
              ("korv_build_scenes_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "pictures");
    fs::copy_file(kWalkthrough / "lantern.ase", folder_ / "lantern.ase");
    for (const char* picture : {"wood.png", "glass.png"}) {
      fs::copy_file(kWalkthrough / "pictures" / picture, folder_ / "pictures" / picture);
    }
    project_ = json::parse(e2e::read_text_file(kWalkthrough / "lantern.json"));
  }
  void TearDown() override { fs::remove_all(folder_); }

  e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
    return e2e::run_process(folder_, KORV_BIN_DIR "/korv", arguments, e2e::headless_env(),
                            std::chrono::seconds(120));
  }
  e2e::ProcessResultC build(const json& project, const std::string& name = "p") {
    std::ofstream(folder_ / (name + ".json")) << project.dump(2);
    return korv({"build", name + ".json", "-o", name + ".dmo"});
  }
  // The frame at frame_number of 30 a second, read back; fails the test when not drawn.
  e2e::PngC render(const std::string& name, int frame_number) {
    const std::string out = name + "_frames";
    const e2e::ProcessResultC run =
        korv({"render", name + ".dmo", "--out", out, "--fps", "30", "--frames", std::to_string(frame_number)});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    e2e::PngC image;
    char file[32];
    std::snprintf(file, sizeof file, "frame_%06d.png", frame_number);
    EXPECT_TRUE(e2e::read_png(folder_ / out / file, image)) << run.err;
    return image;
  }
  // The lantern entry of the project's files.
  json& lantern() { return project_["files"][1]; }

  fs::path folder_;
  json project_;
};

// Pixels that are not the clear colour (black).
std::size_t drawn_pixels(const e2e::PngC& image) {
  std::size_t drawn = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      drawn += image.pixel(x, y) != 0;
    }
  }
  return drawn;
}

bool says(const e2e::ProcessResultC& run, const std::string& text) {
  return run.err.find(text) != std::string::npos;
}

TEST_F(KorvBuildScenes, ThePlainExportBuildsIntoAProductionThatShowsIt) {
  const e2e::ProcessResultC run = build(project_);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Each fill-in is listed, once per kind.
  for (const char* kind : {"colours: 2 materials keep their fixed ambient", "colours: 1 material keeps its fixed transparency",
                           "camera: the scene has none", "light: the scene has none"}) {
    EXPECT_TRUE(says(run, std::string("korv build: filled in: lantern.ase: ") + kind)) << run.err;
  }
  // The textures the scene names are the project's pictures: no warning about them.
  EXPECT_FALSE(says(run, "texture")) << run.err;
  const std::string converted = e2e::read_text_file(folder_ / "converted" / "lantern.ase.wzr");
  EXPECT_NE(converted.find("*BITMAP \"pictures/wood.png\""), std::string::npos);
  EXPECT_NE(converted.find("*BITMAP \"pictures/glass.png\""), std::string::npos);
  // The document names the converted file, which is what a reload reads.
  const e2e::ProcessResultC dumped = korv({"dump", "p.dmo", "--json"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  EXPECT_NE(dumped.out.find("converted/lantern.ase.wzr"), std::string::npos);

  const e2e::PngC frame = render("p", 60);
  ASSERT_EQ(frame.width, 640u);
  EXPECT_GT(drawn_pixels(frame), 640u * 480u / 10u);
  // The lamp is drawn in its warm glass colour somewhere.
  bool warm = false;
  for (std::uint32_t y = 0; y < frame.height && !warm; ++y) {
    for (std::uint32_t x = 0; x < frame.width && !warm; ++x) {
      const std::uint32_t p = frame.pixel(x, y);
      warm = (p >> 16) > 200 && ((p >> 8) & 255) > 160 && (p & 255) < 150;
    }
  }
  EXPECT_TRUE(warm);
}

TEST_F(KorvBuildScenes, ImportingTheConvertedFileAgainDrawsTheSame) {
  ASSERT_EQ(build(project_).exit_code, 0);
  json again = project_;
  again["files"][1] = {{"name", "lantern"}, {"path", "converted/lantern.ase.wzr"}};
  const e2e::ProcessResultC run = build(again, "again");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(says(run, "filled in")) << run.err;
  const e2e::PngC first = render("p", 45);
  const e2e::PngC second = render("again", 45);
  EXPECT_GT(drawn_pixels(first), 0u);
  EXPECT_TRUE(first.rgba == second.rgba);
}

TEST_F(KorvBuildScenes, AFillInTurnedOffIsNotMade) {
  const struct {
    const char* off;
    const char* kind;  // the fill-in lines that go
  } cases[] = {{"camera", "camera:"}, {"light", "light:"}, {"colours", "colours:"}, {"materials", "materials:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.off);
    lantern()["fill"] = {{c.off, false}};
    const e2e::ProcessResultC run = build(project_);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_FALSE(says(run, std::string("lantern.ase: ") + c.kind)) << run.err;
    for (const char* other : {"camera:", "light:", "colours:"}) {
      if (std::string(other) != c.kind) {
        EXPECT_TRUE(says(run, std::string("filled in: lantern.ase: ") + other)) << run.err;
      }
    }
  }
  // Without the camera the production has none to draw through: the build says so, and
  // the frame stays the clear colour.
  lantern()["fill"] = {{"camera", false}};
  const e2e::ProcessResultC run = build(project_);
  EXPECT_TRUE(says(run, "has no camera")) << run.err;
  EXPECT_EQ(drawn_pixels(render("p", 30)), 0u);
}

TEST_F(KorvBuildScenes, TheFormMemberOverridesTheExtension) {
  // A plain export under another name, converted because the text says it is plain.
  fs::copy_file(folder_ / "lantern.ase", folder_ / "lantern.export");
  lantern()["path"] = "lantern.export";
  lantern()["form"] = "Plain";
  const e2e::ProcessResultC plain = build(project_);
  ASSERT_EQ(plain.exit_code, 0) << plain.err;
  EXPECT_TRUE(fs::is_regular_file(folder_ / "converted" / "lantern.export.wzr"));
  EXPECT_TRUE(says(plain, "filled in: lantern.export: camera:")) << plain.err;

  // "wzr" imports the file as it is: nothing converted, nothing filled in.
  fs::remove_all(folder_ / "converted");
  project_ = json::parse(e2e::read_text_file(kWalkthrough / "lantern.json"));
  lantern().erase("textures");
  lantern()["form"] = "WZR";
  const e2e::ProcessResultC as_is = build(project_);
  ASSERT_EQ(as_is.exit_code, 0) << as_is.err;
  EXPECT_FALSE(fs::exists(folder_ / "converted"));
  EXPECT_FALSE(says(as_is, "filled in")) << as_is.err;
}

TEST_F(KorvBuildScenes, MistakesInTheSceneMembersGiveOneLine) {
  const struct {
    const char* what;
    json entry_change;
    const char* says;
  } cases[] = {
      {"an unknown form", {{"form", "flat"}}, "$.files[1].form: expected \"plain\" or \"wzr\""},
      {"a fill-in that does not exist", {{"fill", {{"fog", false}}}}, "$.files[1].fill"},
      {"a fill-in that is not a flag", {{"fill", {{"camera", "no"}}}}, "$.files[1].fill.camera"},
      {"a picture that is nowhere", {{"textures", {{"wood.png", "pictures/oak.png"}}}},
       "$.files[1].textures.wood.png: no picture \"pictures/oak.png\""},
      {"scene members on a WZR file", {{"form", "wzr"}, {"fill", {{"camera", false}}}},
       "\"form\": \"plain\" converts it"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json project = project_;
    for (const auto& [key, value] : c.entry_change.items()) {
      project["files"][1][key] = value;
    }
    fs::remove(folder_ / "p.dmo");
    const e2e::ProcessResultC run = build(project);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(e2e::text_lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(says(run, c.says)) << run.err;
    EXPECT_FALSE(fs::exists(folder_ / "p.dmo"));
  }
  // A mapping that names no texture of the scene is only a warning.
  lantern()["textures"]["lamp_shade"] = "glass";
  const e2e::ProcessResultC run = build(project_);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_TRUE(says(run, "$.files[1].textures.lamp_shade: \"lamp_shade\" is not a texture name of lantern.ase"))
      << run.err;
}

// Every export of the corpus, as it is, in a production of its own: it builds (the two
// files that are no whole scene are refused with one line). Then all of them in one
// production, one a second, drawn in one run: each second's frame shows its model.
TEST_F(KorvBuildScenes, EveryCorpusExportBuildsAndShowsItsModel) {
  if (!fs::is_directory(kCorpus)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  const json effect = json::parse(R"({"class": "WZR Player", "params": {"Transform": {"Position": [320, 240]},
      "Attributes": {"Size": [640, 480], "Mode": "VA Material"}}})");
  json all = {{"files", json::array()}, {"layers", json::array()}};
  std::vector<std::string> shown;
  int refused = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    std::string extension = entry.path().extension().string();
    for (char& c : extension) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (extension != ".ase") {
      continue;
    }
    SCOPED_TRACE(entry.path().filename().string());
    const std::string name = entry.path().filename().string();
    fs::copy_file(entry.path(), folder_ / name, fs::copy_options::overwrite_existing);
    json alone = {{"length", "2s"}, {"files", {{{"name", "s"}, {"path", name}}}}, {"layers", {{{"effects", {effect}}}}}};
    alone["layers"][0]["effects"][0]["params"]["Attributes"]["Scene"] = "s";
    const e2e::ProcessResultC run = build(alone, "corpus");
    if (run.exit_code != 0) {
      // Only the empty export and the one cut short inside a block.
      EXPECT_EQ(run.exit_code, 1) << run.err;
      EXPECT_EQ(e2e::text_lines(run.err).size(), 1u) << run.err;
      EXPECT_TRUE(says(run, "the file is empty") || says(run, "the file ends inside a block")) << run.err;
      ++refused;
      continue;
    }
    const std::size_t slot = shown.size();
    all["files"].push_back({{"name", "s" + std::to_string(slot)}, {"path", name}});
    json layer = {{"from", std::to_string(slot) + "s"}, {"to", std::to_string(slot + 1) + "s"},
                  {"effects", {effect}}};
    layer["effects"][0]["params"]["Attributes"]["Scene"] = "s" + std::to_string(slot);
    all["layers"].push_back(layer);
    shown.push_back(name);
  }
  EXPECT_EQ(refused, 2);
  ASSERT_GE(shown.size(), 20u);
  all["length"] = std::to_string(shown.size()) + "s";
  const e2e::ProcessResultC run = build(all, "all");
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string frames;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    frames += (i == 0 ? "" : ",") + std::to_string(2 * i + 1);
  }
  const e2e::ProcessResultC drawn =
      korv({"render", "all.dmo", "--out", "all_frames", "--fps", "2", "--size", "160x120", "--frames", frames});
  ASSERT_EQ(drawn.exit_code, 0) << drawn.err;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(shown[i]);
    char file[32];
    std::snprintf(file, sizeof file, "frame_%06zu.png", 2 * i + 1);
    e2e::PngC frame;
    ASSERT_TRUE(e2e::read_png(folder_ / "all_frames" / file, frame));
    EXPECT_GT(drawn_pixels(frame), 20u);
  }
}

// The bounds of each mesh node's *MESH_VERTEX_LIST as a plain export writes it (world
// space, at the mesh's *TIMEVALUE), by node name; a name used twice is left out.
struct ExportedBoundsC {
  std::map<std::string, std::pair<std::array<double, 3>, std::array<double, 3>>> nodes;
  std::set<std::string> repeated;
  long time = 0;
};

ExportedBoundsC exported_bounds(const fs::path& file) {
  ExportedBoundsC found;
  std::ifstream in(file, std::ios::binary);
  std::string line, node;
  bool in_geometry = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "*GEOMOBJECT") {
      in_geometry = true;
      node.clear();
    } else if (word == "*HELPEROBJECT" || word == "*CAMERAOBJECT" || word == "*LIGHTOBJECT") {
      in_geometry = false;
    } else if (in_geometry && word == "*NODE_NAME" && node.empty()) {
      const std::size_t open = line.find('"');
      node = line.substr(open + 1, line.find('"', open + 1) - open - 1);
      if (found.nodes.count(node) != 0) {
        found.repeated.insert(node);
      }
    } else if (in_geometry && word == "*TIMEVALUE") {
      words >> found.time;
    } else if (in_geometry && word == "*MESH_VERTEX") {
      int index = 0;
      std::array<double, 3> p{};
      words >> index >> p[0] >> p[1] >> p[2];
      auto [entry, made] = found.nodes.try_emplace(node, p, p);
      for (int k = 0; k < 3 && !made; ++k) {
        entry->second.first[k] = std::min(entry->second.first[k], p[k]);
        entry->second.second[k] = std::max(entry->second.second[k], p[k]);
      }
    }
  }
  return found;
}

// korv wzr --at the export's own time reports every mesh node drawn where the export's
// vertex list puts it, through all of its ancestors' transforms (the hierarchical
// exports included); MotionCaptureROM is one figure, no larger than its vertex lists.
TEST_F(KorvBuildScenes, DrawnBoundsOfCorpusNodesAreTheirExportedVertexLists) {
  if (!fs::is_directory(kCorpus)) {
    GTEST_SKIP() << "no corpus at " << kCorpus;
  }
  int compared_files = 0;
  for (const auto& entry : fs::directory_iterator(kCorpus)) {
    const std::string name = entry.path().filename().string();
    std::string extension = entry.path().extension().string();
    for (char& c : extension) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The UTF-16 copies hold what their UTF-8 original holds.
    if (extension != ".ase" || name.find("UTF16") != std::string::npos) {
      continue;
    }
    const ExportedBoundsC exported = exported_bounds(entry.path());
    if (exported.nodes.empty()) {
      continue;
    }
    SCOPED_TRACE(name);
    const e2e::ProcessResultC run = korv({"wzr", entry.path().string(), "--json", "--at", std::to_string(exported.time)});
    if (run.exit_code != 0) {
      continue;  // the file cut short, refused as korv build refuses it
    }
    const json report = json::parse(run.out);
    double extent = 1.0;
    for (const auto& [node, box] : exported.nodes) {
      for (int k = 0; k < 3; ++k) {
        extent = std::max(extent, std::fabs(box.first[k]) + std::fabs(box.second[k]));
      }
    }
    std::array<double, 3> drawn_min{1e30, 1e30, 1e30}, drawn_max{-1e30, -1e30, -1e30};
    int compared = 0;
    for (const json& node : report["nodes"]) {
      const std::string node_name = node["name"].get<std::string>();
      if (!node.contains("world_bounds") || exported.repeated.count(node_name) != 0 ||
          exported.nodes.count(node_name) == 0) {
        continue;
      }
      SCOPED_TRACE(node_name);
      const auto& box = exported.nodes.at(node_name);
      for (int k = 0; k < 3; ++k) {
        const double low = node["world_bounds"][0][k].get<double>();
        const double high = node["world_bounds"][1][k].get<double>();
        EXPECT_NEAR(low, box.first[k], 1e-3 * extent);
        EXPECT_NEAR(high, box.second[k], 1e-3 * extent);
        drawn_min[k] = std::min(drawn_min[k], low);
        drawn_max[k] = std::max(drawn_max[k], high);
      }
      ++compared;
    }
    EXPECT_GT(compared, 0);
    if (name.find("MotionCaptureROM") != std::string::npos) {
      EXPECT_EQ(compared, 26);
      for (int k = 0; k < 3; ++k) {
        double low = 1e30, high = -1e30;
        for (const auto& [node, box] : exported.nodes) {
          low = std::min(low, box.first[k]);
          high = std::max(high, box.second[k]);
        }
        EXPECT_GE(drawn_min[k], low - 1e-3 * extent);
        EXPECT_LE(drawn_max[k], high + 1e-3 * extent);
      }
    }
    ++compared_files;
  }
  EXPECT_GE(compared_files, 18);
}

}  // namespace

// Scene files of the formats assimp reads, as users take them from a modelling program
// or the web: assimp's own sample models, unmodified.
const fs::path kAssimpModels = "/usr/share/assimp/models";

class KorvBuildOutsideScenes : public KorvBuildScenes {
 protected:
  void SetUp() override {
    if (!fs::is_directory(kAssimpModels)) {
      GTEST_SKIP() << "assimp-testmodels is not installed";
    }
    KorvBuildScenes::SetUp();
    fs::create_directories(folder_ / "models");
  }
  // Copies the files (under the models' folder) into models/; the path of the first.
  std::string copy_model(const std::vector<std::string>& files) {
    for (const std::string& file : files) {
      fs::copy_file(kAssimpModels / file, folder_ / "models" / fs::path(file).filename(),
                    fs::copy_options::overwrite_existing);
    }
    return "models/" + fs::path(files.front()).filename().string();
  }
  // A production that plays the scene file (with the entry's other members) in a
  // 320x240 frame.
  static json project_for(const json& entry) {
    json scene = entry;
    scene["name"] = "model";
    return {{"name", "Model"},
            {"size", {320, 240}},
            {"length", "1s"},
            {"files", {scene}},
            {"layers",
             {{{"name", "model"},
               {"effects",
                {{{"class", "WZR Player"},
                  {"params",
                   {{"Transform", {{"Position", {160, 120}}}},
                    {"Attributes",
                     {{"Size", {320, 240}}, {"FPS", 30}, {"Mode", "VA Material"}, {"Scene", "model"}}}}}}}}}}}};
  }
};

// Pixels in the colours of the textured box's logo, its green hills and its blue sky,
// which no shade of the box's untextured grey is: the fewer of the two counts.
std::size_t logo_pixels(const e2e::PngC& image) {
  std::size_t green = 0;
  std::size_t blue = 0;
  for (std::uint32_t y = 0; y < image.height; ++y) {
    for (std::uint32_t x = 0; x < image.width; ++x) {
      const std::uint32_t p = image.pixel(x, y);
      const int r = static_cast<int>(p >> 16 & 255), g = static_cast<int>(p >> 8 & 255),
                b = static_cast<int>(p & 255);
      green += g > r + 15 && g > b + 15;
      blue += b > r + 30;
    }
  }
  return std::min(green, blue);
}

TEST_F(KorvBuildOutsideScenes, EachFormatBuildsAndItsFrameShowsTheModel) {
  const struct {
    const char* name;
    std::vector<std::string> files;
    bool textured;  // shows the Cesium logo's green
  } cases[] = {
      {"binary glTF, texture stored inside", {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"}, true},
      {"glTF, texture beside it",
       {"glTF2/BoxTextured-glTF/BoxTextured.gltf", "glTF2/BoxTextured-glTF/BoxTextured0.bin",
        "glTF2/BoxTextured-glTF/CesiumLogoFlat.png"},
       true},
      {"FBX", {"FBX/box.fbx"}, false},
      {"OBJ", {"OBJ/box.obj"}, false},
      {"Collada", {"Collada/duck.dae"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = copy_model(c.files);
    const e2e::ProcessResultC run = build(project_for({{"path", path}}));
    ASSERT_EQ(run.exit_code, 0) << run.err;
    // The fill-ins apply as to any plain export.
    EXPECT_TRUE(says(run, "korv build: filled in: " + path + ": colours:")) << run.err;
    const e2e::PngC frame = render("p", 0);
    ASSERT_EQ(frame.width, 320u);
    EXPECT_GT(drawn_pixels(frame), 320u * 240u / 50u);
    if (c.textured) {
      EXPECT_FALSE(says(run, "untextured")) << run.err;
      EXPECT_GT(logo_pixels(frame), 200u);
    }
    fs::remove_all(folder_ / "p_frames");
  }
}

TEST_F(KorvBuildOutsideScenes, AStoredTextureIsWrittenBesideTheConvertedSceneAndImported) {
  const std::string path = copy_model({"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"});
  const e2e::ProcessResultC run = build(project_for({{"path", path}}));
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The picture the scene stores, whole, beside the converted text that names it by its
  // path in the project.
  std::vector<fs::path> pictures;
  for (const auto& entry : fs::directory_iterator(folder_ / "converted" / "models")) {
    if (entry.path().extension() != ".wzr") {
      pictures.push_back(entry.path());
    }
  }
  ASSERT_EQ(pictures.size(), 1u);
  e2e::PngC picture;
  ASSERT_TRUE(e2e::read_png(pictures[0], picture));
  EXPECT_GT(picture.width, 0u);
  const std::string text = e2e::read_text_file(folder_ / "converted" / "models" / "BoxTextured.glb.wzr");
  const std::string named = "*BITMAP \"converted/models/" + pictures[0].filename().string() + "\"";
  EXPECT_NE(text.find(named), std::string::npos) << text.substr(0, 2000);
  // The document holds it as a picture file.
  const e2e::ProcessResultC dumped = korv({"dump", "p.dmo", "--json"});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  EXPECT_NE(dumped.out.find(pictures[0].filename().string()), std::string::npos);
  // A rebuild leaves the written picture as it was.
  const auto written = fs::last_write_time(pictures[0]);
  ASSERT_EQ(build(project_for({{"path", path}})).exit_code, 0);
  EXPECT_EQ(fs::last_write_time(pictures[0]), written);
  // Fill-ins turned off for the file are not made, as for a plain export.
  const e2e::ProcessResultC unlit = build(project_for({{"path", path}, {"fill", {{"light", false}}}}), "unlit");
  ASSERT_EQ(unlit.exit_code, 0) << unlit.err;
  EXPECT_FALSE(says(unlit, "filled in: models/BoxTextured.glb: light:")) << unlit.err;
  EXPECT_TRUE(says(unlit, "filled in: models/BoxTextured.glb: camera:")) << unlit.err;
  // A textures key naming the stored texture maps it to the project's picture instead.
  const json mapped_entry = {{"path", path},
                             {"textures", {{pictures[0].filename().string(), "pictures/wood.png"}}}};
  const e2e::ProcessResultC mapped = build(project_for(mapped_entry), "mapped");
  ASSERT_EQ(mapped.exit_code, 0) << mapped.err;
  EXPECT_FALSE(says(mapped, "is not a texture name")) << mapped.err;
  const std::string remapped = e2e::read_text_file(folder_ / "converted" / "models" / "BoxTextured.glb.wzr");
  EXPECT_NE(remapped.find("*BITMAP \"pictures/wood.png\""), std::string::npos);
  EXPECT_EQ(remapped.find(named), std::string::npos);
}

TEST_F(KorvBuildOutsideScenes, ViewAndWzrReadTheStoredTextureToo) {
  const std::string path = copy_model({"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb"});
  const e2e::ProcessResultC viewed = korv({"view", path, "--render", "view_frames", "--frames", "0", "--size", "320x240"});
  ASSERT_EQ(viewed.exit_code, 0) << viewed.err;
  EXPECT_FALSE(says(viewed, "untextured")) << viewed.err;
  e2e::PngC frame;
  ASSERT_TRUE(e2e::read_png(folder_ / "view_frames" / "frame_000000.png", frame)) << viewed.err;
  EXPECT_GT(drawn_pixels(frame), 320u * 240u / 50u);
  EXPECT_GT(logo_pixels(frame), 200u);

  const e2e::ProcessResultC described = korv({"wzr", path, "--json"});
  ASSERT_EQ(described.exit_code, 0) << described.err;
  const json report = json::parse(described.out);
  EXPECT_FALSE(report["meshes"].empty()) << described.out;
  EXPECT_NE(described.out.find("BoxTextured_texture"), std::string::npos) << described.out;
}

TEST_F(KorvBuildOutsideScenes, AMalformedPackageFailsTheBuildWithOneLine) {
  // A binary glTF cut off inside its chunks, and a zipped Collada that is no zip.
  const std::string glb = e2e::read_text_file(kAssimpModels / "glTF2/BoxTextured-glTF-Binary/BoxTextured.glb");
  std::ofstream(folder_ / "models" / "cut.glb", std::ios::binary) << glb.substr(0, glb.size() / 2);
  std::ofstream(folder_ / "models" / "bad.zae", std::ios::binary) << "PK\x03\x04 not a zip at all";
  for (const char* path : {"models/cut.glb", "models/bad.zae"}) {
    SCOPED_TRACE(path);
    const e2e::ProcessResultC run = build(project_for({{"path", path}}));
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(says(run, "korv build: ")) << run.err;
    EXPECT_FALSE(fs::exists(folder_ / "p.dmo"));
  }
}
