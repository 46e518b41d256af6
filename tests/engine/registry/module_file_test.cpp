// The one loader of plug-in module files: a module it takes is registered under its
// file name; one it refuses (cut, not a module, wrong API version, lacking an entry
// point, not a regular file) registers nothing and says why, without a signal.
#include "engine/registry/module_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/registry/class_registry.h"

namespace fs = std::filesystem;

namespace {

using BytesC = std::vector<char>;

BytesC read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ModuleFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("korv_module_file_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  fs::path write(const std::string& name, const BytesC& bytes) {
    std::ofstream(folder_ / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return folder_ / name;
  }

  fs::path folder_;
};

TEST_F(ModuleFile, RegistersTheClassesUnderTheFileName) {
  const fs::path path = write("renamed.so", read_bytes(fs::path(KORV_TEST_PLUGIN_DIR) / "good.so"));
  ClassRegistryC registry;
  std::string why;
  ASSERT_TRUE(load_module_file(registry, path.string(), why)) << why;
  EXPECT_EQ(why, "");
  ASSERT_EQ(registry.get_class_count(), 2);
  EXPECT_STREQ(registry.get_module_name(0), "renamed.so");
  EXPECT_STREQ(registry.get_module_name(1), "renamed.so");
  EXPECT_STREQ(registry.get_classdesc_at(1)->get_class_name(), "Good Two");
}

TEST_F(ModuleFile, RefusedModulesRegisterNothingAndSayWhy) {
  const BytesC good = read_bytes(fs::path(KORV_TEST_PLUGIN_DIR) / "good.so");
  ASSERT_GT(good.size(), 4096u);
  struct CaseC {
    const char* what;
    fs::path path;
    const char* why;  // a part of the reason
  };
  const CaseC cases[] = {
      {"cut to half", write("half.so", BytesC(good.begin(), good.begin() + good.size() / 2)),
       "outside the image"},
      {"cut by one byte", write("short.so", BytesC(good.begin(), good.end() - 1)),
       "section header table"},
      {"text with a module's name", write("text.so", {'h', 'i', '\n'}), "no ELF header"},
      {"API version 1.7", fs::path(KORV_TEST_PLUGIN_DIR) / "version.so", "API version 1.7, not 0.7"},
      {"an entry point missing", fs::path(KORV_TEST_PLUGIN_DIR) / "missing.so", "entry points"},
      {"a folder", folder_, "not a regular file"},
      {"nothing there", folder_ / "absent.so", "No such file"},
  };
  for (const CaseC& c : cases) {
    ClassRegistryC registry;
    std::string why;
    EXPECT_FALSE(load_module_file(registry, c.path.string(), why)) << c.what;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.what << ": " << why;
    EXPECT_EQ(registry.get_class_count(), 0) << c.what;
  }
}

}  // namespace
