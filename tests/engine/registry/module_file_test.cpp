// The one loader of plug-in module files: a module it takes is registered under its
// file name; one it refuses (cut, not a module, wrong API version, lacking an entry
// point, not a regular file) registers nothing and says why, without a signal. A module
// mapped from a bundle gives its entry points to the same check and registration.
#include "engine/registry/module_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/registry/class_registry.h"
#include "tests/engine/registry/plugins/test_class.h"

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

// Entry points of a module held in this process, as a mapped module gives them: the
// classes it describes, its API version, and how often its count was asked.
TestClassDescC first_desc("First", ClassIdentifierC(0x51, 1));
TestClassDescC second_desc("Second", ClassIdentifierC(0x51, 2));
std::vector<PluginClass::ClassDescC*> described;
int described_version = 0;
int count_calls = 0;
bool grows_once = false;

int described_api_version() { return described_version; }
int described_count() {
  ++count_calls;
  return static_cast<int>(described.size());
}
PluginClass::ClassDescC* described_class(int index) {
  PluginClass::ClassDescC* desc = described[static_cast<std::size_t>(index)];
  // A module that describes its classes lazily adds the next one once asked for one.
  if (grows_once) {
    grows_once = false;
    described.push_back(&second_desc);
  }
  return desc;
}

TEST(ModuleClasses, TheVersionIsCheckedAndEveryDescribedClassRegistered) {
  struct CaseC {
    const char* what;
    int version;
    std::vector<PluginClass::ClassDescC*> classes;
    bool grows;
    bool taken;
    std::vector<std::string> names;  // registered, in order
    const char* why;
  };
  const CaseC cases[] = {
      {"two classes", KORV_PLUGIN_API_VERSION, {&first_desc, &second_desc}, false, true,
       {"First", "Second"}, ""},
      {"a gap in the list", KORV_PLUGIN_API_VERSION, {nullptr, &second_desc, nullptr}, false, true,
       {"Second"}, ""},
      {"a list that grows while read", KORV_PLUGIN_API_VERSION, {&first_desc}, true, true,
       {"First", "Second"}, ""},
      {"no classes", KORV_PLUGIN_API_VERSION, {}, false, true, {}, ""},
      {"API version 1.7", 0x10007, {&first_desc}, false, false, {}, "API version 1.7, not 0.7"},
      {"API version 0.6", 6, {&first_desc}, false, false, {}, "API version 0.6, not 0.7"},
  };
  for (const CaseC& c : cases) {
    described = c.classes;
    described_version = c.version;
    grows_once = c.grows;
    count_calls = 0;
    ClassRegistryC registry;
    std::string why = "left from before";
    const ModuleClassListC classes{described_api_version, described_count, described_class};
    EXPECT_EQ(register_module_classes(registry, classes, "carried.so", ModuleLogC::refusal, why),
              c.taken)
        << c.what;
    EXPECT_EQ(why, c.why) << c.what;
    ASSERT_EQ(registry.get_class_count(), static_cast<std::int32_t>(c.names.size())) << c.what;
    for (std::size_t i = 0; i < c.names.size(); ++i) {
      const auto index = static_cast<std::uint32_t>(i);
      EXPECT_EQ(registry.get_classdesc_at(index)->get_class_name(), c.names[i]) << c.what;
      EXPECT_STREQ(registry.get_module_name(index), "carried.so") << c.what;
    }
    if (!c.taken) {
      EXPECT_EQ(count_calls, 0) << c.what << ": a refused module's classes were asked for";
    }
  }
}

}  // namespace
