// The module set every host fills its registry with: the plugins folder first, then
// the sound step, the device driver, and the listed plug-in modules found as files (or
// had by the host's own step), each reported as found.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/registry/class_registry.h"
#include "player/startup/module_loading.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = KORV_BIN_DIR;

class ModuleSet : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("korv_module_set_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_ / "plugins");
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path folder_;
};

TEST_F(ModuleSet, ThePlayersOrderAndEachListedModuleAsFound) {
  // img.so in the plugins folder comes first; beside the host: a real wzr.so, an img.so
  // that is no module, and neither jp2.so nor png2.so.
  fs::copy_file(kBin / "img.so", folder_ / "plugins" / "first.so");
  fs::copy_file(kBin / "wzr.so", folder_ / "wzr.so");
  std::ofstream(folder_ / "img.so") << "not a module\n";
  ClassRegistryC registry;
  std::int32_t classes_at_sound = -1;
  std::vector<std::string> heard;
  ModuleSetStepsC steps;
  steps.bind_sound = [&] { classes_at_sound = registry.get_class_count(); };
  steps.found = [&](const ModuleSetEntryC& entry) { heard.push_back(entry.file_name); };
  const std::vector<ModuleSetEntryC> found = fill_module_set(registry, folder_.string(), steps);

  EXPECT_EQ(classes_at_sound, 1);  // after the plugins folder, before the device driver
  struct ExpectedC {
    const char* file_name;
    bool present;
    bool loaded;
  };
  const ExpectedC expected[] = {
      {"wzr.so", true, true}, {"img.so", true, false}, {"jp2.so", false, false}, {"png2.so", false, false}};
  ASSERT_EQ(found.size(), std::size(expected));
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].file_name, expected[i].file_name) << i;
    EXPECT_EQ(found[i].path, (folder_ / expected[i].file_name).string()) << i;
    EXPECT_EQ(found[i].present, expected[i].present) << expected[i].file_name;
    EXPECT_EQ(found[i].loaded, expected[i].loaded) << expected[i].file_name;
  }
  EXPECT_EQ(heard, (std::vector<std::string>{"wzr.so", "img.so", "jp2.so", "png2.so"}));

  const std::vector<std::string> modules = {"first.so", kInternalModuleName, "wzr.so", "wzr.so"};
  ASSERT_EQ(registry.get_class_count(), static_cast<std::int32_t>(modules.size()));
  for (std::size_t i = 0; i < modules.size(); ++i) {
    EXPECT_EQ(registry.get_module_name(static_cast<std::uint32_t>(i)), modules[i]) << i;
  }
}

TEST_F(ModuleSet, AHostsOwnStepHasTheListedModules) {
  ClassRegistryC registry;
  std::vector<std::string> asked;
  ModuleSetStepsC steps;
  steps.load_plugin = [&](const char* name) { asked.push_back(name); };
  EXPECT_TRUE(fill_module_set(registry, folder_.string(), steps).empty());
  EXPECT_EQ(asked, (std::vector<std::string>{"wzr.so", "img.so", "jp2.so", "png2.so"}));
  // The device driver is there all the same.
  EXPECT_EQ(registry.get_class_count(), 1);
}

}  // namespace
