#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <string>

#include "animation/object/module_object.h"
#include "engine/registry/class_registry.h"
#include "platform/dynamic_library.h"
#include "platform/folder.h"
#include "tests/engine/registry/plugins/test_class.h"

namespace fs = std::filesystem;

namespace {

// The registry's lines go to the debug log, which is read once per process.
const bool debug_log_on = [] { return setenv("KORV_DEBUG", "1", 1) == 0; }();

// A fresh plug-in folder holding copies of the named test modules; "junk.so" is a
// text file with a module's name, "notes.txt" a file the scan must not look at.
class PluginFolder {
 public:
  explicit PluginFolder(std::initializer_list<const char*> files) {
    static int serial = 0;
    // The random number keeps test processes running side by side apart, the serial number keeps
    // the folders of one process apart.
    path_ = fs::temp_directory_path() /
            ("korv_plugins_" + std::to_string(std::random_device{}()) + "_" +
             std::to_string(serial++));
    fs::create_directories(path_);
    // Copied into a std::string so that the comparisons below are made on the text and not on
    // pointers.
    for (const std::string file : files) {
      if (file == "junk.so" || file == "notes.txt") {
        std::ofstream(path_ / file) << "not a shared object\n";
      } else {
        fs::copy_file(fs::path(KORV_TEST_PLUGIN_DIR) / file, path_ / file);
      }
    }
  }
  ~PluginFolder() {
    std::error_code ignored;
    // With an error_code the call reports a failure instead of throwing, which must not happen in
    // a destructor.
    fs::remove_all(path_, ignored);
  }
  std::string path() const { return path_.string(); }

 private:
  fs::path path_;
};

struct Loaded {
  std::string log;
  std::string cwd_after;
};

// The capture covers load_plugins alone. The working directory is read after the call so that
// tests can see whether loading left it as it was.
Loaded load_with_log(ClassRegistryC& registry, const std::string& folder) {
  testing::internal::CaptureStderr();
  registry.load_plugins(folder.c_str());
  Loaded loaded;
  loaded.log = testing::internal::GetCapturedStderr();
  loaded.cwd_after = fs::current_path().string();
  return loaded;
}

std::string class_name_at(ClassRegistryC& registry, std::uint32_t index) {
  PluginClass::ClassDescC* desc = registry.get_classdesc_at(index);
  // A std::string must not be built from null, so a missing descriptor becomes a visible word.
  return desc != nullptr ? desc->get_class_name() : "(none)";
}

// The folder is filled in a different order from the expected one: sorted names give gaps.so,
// good.so, plain.so. Of the three entries gaps.so reports, the null one is skipped, which makes 2
// + 2 + 1 = 5 classes and leaves no hole in the indices.
TEST(ClassRegistry, RegistersModulesInNameOrderAndSkipsNullDescriptors) {
  ASSERT_TRUE(debug_log_on);
  PluginFolder folder({"plain.so", "good.so", "gaps.so", "notes.txt"});
  ClassRegistryC registry;
  const std::string cwd = fs::current_path().string();
  const Loaded loaded = load_with_log(registry, folder.path());
  EXPECT_EQ(loaded.cwd_after, cwd);

  struct Entry {
    const char* class_name;
    const char* module;
  } const expected[] = {
      {"Shadow One", "gaps.so"}, {"Gaps Two", "gaps.so"}, {"Good One", "good.so"},
      {"Good Two", "good.so"},   {"Plain", "plain.so"},
  };
  ASSERT_EQ(registry.get_class_count(), 5);
  for (std::uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(class_name_at(registry, i), expected[i].class_name) << i;
    EXPECT_STREQ(registry.get_module_name(i), expected[i].module) << i;
  }
  EXPECT_EQ(registry.get_classdesc_at(5), nullptr);
  EXPECT_EQ(registry.get_module_name(5), nullptr);

  // The count line shows what the module reports, null entry included, so gaps.so logs 3 classes
  // and lists two. The version 7 prints as 0.7, the high 16 bits before the point and the low 16
  // bits after it.
  EXPECT_EQ(loaded.log,
            "Loading plugin gaps.so...\n"
            "API version: 0.7\n"
            "3 classes\n"
            " * Shadow One\n"
            " * Gaps Two\n"
            "Loading plugin good.so...\n"
            "API version: 0.7\n"
            "2 classes\n"
            " * Good One\n"
            " * Good Two\n"
            "Loading plugin plain.so...\n"
            "API version: 0.7\n"
            "1 classes\n"
            " * Plain\n");
}

TEST(ClassRegistry, SkipsModulesThatFailTheChecks) {
  // version.so and missing.so abort if the registry calls more of them than it may.
  PluginFolder folder({"version.so", "junk.so", "missing.so", "good.so"});
  ClassRegistryC registry;
  const Loaded loaded = load_with_log(registry, folder.path());
  EXPECT_EQ(loaded.log,
            "Loading plugin good.so...\n"
            "API version: 0.7\n"
            "2 classes\n"
            " * Good One\n"
            " * Good Two\n"
            "Loading plugin junk.so...\n" +
                korv::join_path(folder.path(), "junk.so") +
                ": not a shared object (no ELF header)\n"
            "Failed.\n"
            "Loading plugin missing.so...\n"
            "DLL_IFACE: class_dll_name failed\n"
            "Failed.\n"
            "Loading plugin version.so...\n"
            "API version: 1.7\n"
            "Failed.\n");
  ASSERT_EQ(registry.get_class_count(), 2);
  EXPECT_STREQ(registry.get_module_name(0), "good.so");
  EXPECT_STREQ(registry.get_module_name(1), "good.so");
}

TEST(ClassRegistry, EmptyOrMissingFolderRegistersNothing) {
  PluginFolder empty({});
  const std::string cwd = fs::current_path().string();
  // The second path names a folder that was not created; it must behave like an empty one, without
  // a log line or an exception.
  for (const std::string& folder : {empty.path(), empty.path() + "/absent"}) {
    ClassRegistryC registry;
    const Loaded loaded = load_with_log(registry, folder);
    EXPECT_EQ(registry.get_class_count(), 0) << folder;
    EXPECT_EQ(loaded.log, "") << folder;
    EXPECT_EQ(loaded.cwd_after, cwd);
  }
}

TEST(ClassRegistry, FirstRegisteredDescriptorWins) {
  PluginFolder folder({"good.so", "gaps.so"});
  TestClassDescC builtin("Built-in One", ClassIdentifierC(0x600d0001, 1));
  TestClassDescC scene("Scene", ClassIdentifierC(0, 11));
  TestClassDescC other_half("Other", ClassIdentifierC(1, 11));
  ClassRegistryC registry;
  load_with_log(registry, folder.path());
  // The two modules came first, so these take indices 4 to 6. An identifier that is already
  // present is still added: Shadow One at 0, Good One at 2 and Built-in One at 4 share one, and
  // the lookup returns the lowest.
  registry.register_classdesc(&builtin);
  registry.register_classdesc(&scene);
  registry.register_classdesc(&other_half);

  // gaps.so sorts first, so its class shadows good.so's and the built-in one.
  PluginClass::ClassDescC* found = registry.find_classdesc(ClassIdentifierC(0x600d0001, 1));
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->get_class_name(), "Shadow One");
  // Identifiers are compared on both halves.
  EXPECT_EQ(registry.find_classdesc(ClassIdentifierC(1, 11)), &other_half);
  EXPECT_EQ(registry.find_classdesc(ClassIdentifierC(0, 11)), &scene);
  EXPECT_EQ(registry.find_classdesc(ClassIdentifierC(0, 12)), nullptr);
  EXPECT_EQ(registry.find_classdesc(ClassIdentifierC(0x600d0001, 0)), nullptr);

  ASSERT_EQ(registry.get_class_count(), 7);
  EXPECT_STREQ(registry.get_module_name(4), kInternalModuleName);
  EXPECT_EQ(registry.get_classdesc_at(6), &other_half);
}

TEST(ClassRegistry, CreatesInstancesThroughTheModule) {
  PluginFolder folder({"good.so"});
  ClassRegistryC registry;
  load_with_log(registry, folder.path());
  ModulePtr<ModuleObjectC> object(registry.create_instance(ClassIdentifierC(0x600d0001, 2)));
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(object->get_alive());
  // Released by the module that created it, before the registry unloads the module.
  object.reset();
  EXPECT_EQ(registry.create_instance(ClassIdentifierC(0x600d0001, 3)), nullptr);
}

// A host says once how the modules may interact; the registry tells each module that
// listens when it is kept and again at every change, and tells nothing until the host
// has spoken. Modules without the export load as before.
TEST(ClassRegistry, TellsModulesHowTheyMayInteract) {
  const ClassIdentifierC listening(0x600d0003, 1);
  using ProbeFn = std::int32_t (*)();
  const auto probe = [&](ClassRegistryC& registry, const char* name) {
    auto read = reinterpret_cast<ProbeFn>(
        registry.find_class_module_export(listening, PluginClass::EntryPointName{name, name}));
    return read != nullptr ? read() : -100;
  };
  const PluginFolder folder({"interaction.so", "good.so"});
  struct Case {
    const char* what;
    bool set_before;  // the host speaks before the modules are loaded
    std::int32_t told_after_load;
    std::int32_t times_after_load;
  };
  const Case cases[] = {
      {"a host that never speaks", false, -1, 0},
      {"a batch host", true, static_cast<std::int32_t>(HostInteraction::batch), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClassRegistryC registry;
    if (c.set_before) {
      registry.set_host_interaction(HostInteraction::batch);
    }
    load_with_log(registry, folder.path());
    ASSERT_EQ(registry.get_class_count(), 3);  // the listening class and good's two
    EXPECT_EQ(probe(registry, "told_interaction"), c.told_after_load);
    EXPECT_EQ(probe(registry, "times_told_interaction"), c.times_after_load);
    // A change reaches the module already loaded.
    registry.set_host_interaction(HostInteraction::person);
    EXPECT_EQ(probe(registry, "told_interaction"), static_cast<std::int32_t>(HostInteraction::person));
    EXPECT_EQ(probe(registry, "times_told_interaction"), c.times_after_load + 1);
    EXPECT_EQ(registry.get_host_interaction(), HostInteraction::person);
  }
}

// The export header exports the four entry points under their C++ names and nothing
// else of a module; the plain-named module shows that the fallback names resolve.
TEST(PluginExports, ModulesExportOnlyTheirEntryPoints) {
  const std::string dir = KORV_TEST_PLUGIN_DIR;
  void* good = korv::open_library((dir + "/good.so").c_str());
  void* plain = korv::open_library((dir + "/plain.so").c_str());
  ASSERT_NE(good, nullptr) << korv::library_error();
  ASSERT_NE(plain, nullptr) << korv::library_error();
  for (const char* name : {"_Z15get_api_versionv", "_Z13get_classdesci",
                           "_Z19get_classdesc_countv", "_Z12get_dll_namev"}) {
    // The mangled names hold the length of the name and the parameter types: 15 characters and v
    // for none, 13 and i for int. good.so has these names, and plain.so must lack them for its
    // fallback to be tested.
    EXPECT_NE(korv::find_library_symbol(good, name), nullptr) << name;
    EXPECT_EQ(korv::find_library_symbol(plain, name), nullptr) << name;
  }
  for (const char* name : {"get_api_version", "get_classdesc", "get_classdesc_count",
                           "get_dll_name"}) {
    EXPECT_NE(korv::find_library_symbol(plain, name), nullptr) << name;
  }
  // The module's own copy of the animation library stays hidden.
  EXPECT_EQ(korv::find_library_symbol(good, "_ZN13ModuleObjectC7releaseEv"), nullptr);
  using DllName = char* (*)();
  auto dll_name = reinterpret_cast<DllName>(korv::find_library_symbol(good, "_Z12get_dll_namev"));
  ASSERT_NE(dll_name, nullptr);
  EXPECT_STREQ(dll_name(), "good.so - test classes");
  // The text returned by dll_name lies inside the module, so the libraries are closed after its
  // last use.
  korv::close_library(plain);
  korv::close_library(good);
}

}  // namespace
