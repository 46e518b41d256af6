// Modules taken from bundle bytes and their exports: by exact name, and by position in
// the plug-in interface (mangled name first, plain name second); and the executable's
// own bundle, which a test program does not carry.
#include "bundle/embedded_resources.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/plugin/plugin_export.h"
#include "bundle/bundle_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes read_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The probe module as the player gets it: an entry of a bundle.
class ModuleFromBundle : public ::testing::Test {
 protected:
  void SetUp() override {
    BundleWriterC writer;
    std::string error;
    ASSERT_TRUE(writer.add("DLL", "probe_a.so", read_bytes(PROBE_A_MODULE), error));
    file_ = writer.write(0);
    ASSERT_EQ(bundle_.read(file_), BundleReadResult::ok) << bundle_.error();
    const BundleEntryC* entry = bundle_.find("dll", "PROBE_A.SO");
    ASSERT_NE(entry, nullptr);
    module_ = load_module_image(entry->bytes, "probe_a.so", error);
    ASSERT_NE(module_, nullptr) << error;
  }

  Bytes file_;
  ResourceBundleC bundle_;
  void* module_ = nullptr;
};

TEST_F(ModuleFromBundle, EntryPointsByPosition) {
  auto api_version = reinterpret_cast<PluginClass::GetApiVersionFn>(find_module_export_at(module_, 0));
  ASSERT_NE(api_version, nullptr);
  EXPECT_EQ(api_version(), KORV_PLUGIN_API_VERSION);

  // The probe has get_classdesc under its plain name only.
  void* classdesc = find_module_export_at(module_, 1);
  ASSERT_NE(classdesc, nullptr);
  EXPECT_EQ(classdesc, find_module_export_named(module_, "get_classdesc"));
  EXPECT_EQ(reinterpret_cast<PluginClass::GetClassDescFn>(classdesc)(0), nullptr);

  // Both names exist; the mangled one answers 3, the plain one -1.
  auto count = reinterpret_cast<PluginClass::GetClassDescCountFn>(find_module_export_at(module_, 2));
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count(), 3);

  auto text = reinterpret_cast<PluginClass::GetDllNameFn>(find_module_export_at(module_, 3));
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text(), "probe_a.so - loader test module");
}

TEST_F(ModuleFromBundle, OtherPositionsGiveNothing) {
  for (unsigned position : {4u, 5u, 100u, 1023u, 1024u, 0xffffffffu}) {
    EXPECT_EQ(find_module_export_at(module_, position), nullptr) << position;
  }
  EXPECT_EQ(find_module_export_at(nullptr, 1), nullptr);
}

TEST_F(ModuleFromBundle, NamesAreExact) {
  EXPECT_NE(find_module_export_named(module_, "probe_next"), nullptr);
  EXPECT_NE(find_module_export_named(module_, "_Z15get_api_versionv"), nullptr);
  EXPECT_EQ(find_module_export_named(module_, "PROBE_NEXT"), nullptr);
  EXPECT_EQ(find_module_export_named(module_, "get_api_version"), nullptr)
      << "the probe exports get_api_version only under its mangled name";
}

TEST(ModuleImage, DamagedImageIsRefused) {
  Bytes image = read_bytes(PROBE_A_MODULE);
  image.resize(image.size() / 8);
  std::string error;
  EXPECT_EQ(load_module_image(image, "wzr.so", error), nullptr);
  EXPECT_NE(error.find("wzr.so"), std::string::npos) << error;
}

TEST(ExecutableBundle, ProgramWithoutBundleHasNoResources) {
  EXPECT_TRUE(executable_bundle().entries().empty());
  const std::span<const std::uint8_t> bytes = find_embedded_resource("DMO", "demo");
  EXPECT_TRUE(bytes.empty());
  EXPECT_EQ(bytes.data(), nullptr);
  EXPECT_TRUE(find_embedded_resource(nullptr, "demo").empty());
}

}  // namespace
