// The files a project build looked at, which korv play --watch watches: every file it
// read or looked for, also when the build failed, so that fixing or adding the file that
// broke it is seen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/registry/class_registry.h"
#include "gldevice/opengl_device_desc.h"
#include "tests/support/scene_text.h"
#include "tools/korv/project_builder.h"
#include "wzr/importer/wzr_importer_desc.h"

namespace {

namespace fs = std::filesystem;

class ProjectInputs : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("project_inputs_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_ / "scenes");
    registry_.register_classdesc(opengl_device_class_desc());
    registry_.register_classdesc(&scene_importer_);
    // One material whose texture is nowhere: the build goes on, the material untextured.
    write(folder_ / "scenes" / "reef.wzr",
          wzrtest::header() + wzrtest::materials({{.bitmap = "maps/sand.png"}}) +
              wzrtest::quad({}));
  }
  void TearDown() override { fs::remove_all(folder_); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  ProjectBuildC build(const std::string& files) {
    write(folder_ / "project.json", R"({"size": [64, 48], "length": "1b", "files": [)" + files + "]}");
    return build_project((folder_ / "project.json").string(), registry_);
  }

  bool has(const ProjectBuildC& build, const fs::path& file) const {
    return std::find(build.inputs.begin(), build.inputs.end(), file.lexically_normal().string()) !=
           build.inputs.end();
  }

  fs::path folder_;
  WzrImporterDescC scene_importer_;
  ClassRegistryC registry_;
};

TEST_F(ProjectInputs, AGoodBuildListsWhatItReadAndWhereTexturesWereLookedFor) {
  const ProjectBuildC built = build(R"({"name": "reef", "path": "scenes/reef.wzr"})");
  ASSERT_EQ(built.error, "");
  EXPECT_TRUE(has(built, folder_ / "project.json"));
  EXPECT_TRUE(has(built, folder_ / "scenes" / "reef.wzr"));
  // The texture's place as the scene names it: a picture put there is seen.
  EXPECT_TRUE(has(built, folder_ / "scenes" / "maps" / "sand.png"));
}

TEST_F(ProjectInputs, AFailedBuildListsEveryFileItGotTo) {
  struct Case {
    const char* what;
    std::string files;
    std::vector<fs::path> expected;
  };
  const Case cases[] = {
      {"a file that is not there",
       R"({"name": "reef", "path": "scenes/reef.wzr"}, {"name": "logo", "path": "logo.png"})",
       {"project.json", "scenes/reef.wzr", "scenes/maps/sand.png", "logo.png"}},
      {"a file no importer reads", R"({"name": "notes", "path": "scenes/reef.txt"})",
       {"project.json", "scenes/reef.txt"}},
  };
  write(folder_ / "scenes" / "reef.txt", "not a scene\n");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProjectBuildC built = build(c.files);
    EXPECT_NE(built.error, "");
    for (const fs::path& file : c.expected) {
      EXPECT_TRUE(has(built, folder_ / file)) << file << " is not among the inputs";
    }
  }
  // Text that is not JSON: only the project itself was read.
  write(folder_ / "project.json", "{\"size\": [64, 48],");
  const ProjectBuildC broken = build_project((folder_ / "project.json").string(), registry_);
  EXPECT_NE(broken.error, "");
  EXPECT_EQ(broken.inputs, std::vector<std::string>{(folder_ / "project.json").string()});
  // Not there at all: its coming is what the watch waits for.
  fs::remove(folder_ / "project.json");
  const ProjectBuildC gone = build_project((folder_ / "project.json").string(), registry_);
  EXPECT_NE(gone.error, "");
  EXPECT_EQ(gone.inputs, std::vector<std::string>{(folder_ / "project.json").string()});
}

}  // namespace
