// The scene report wzr.so offers a host through its get_scene_report export: found by
// the host from the module that registered the importer's class, it answers for that
// module's importer exactly as the report code does, and for nothing else.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/object/module_object.h"
#include "animation/plugin/scene_report.h"
#include "engine/registry/class_registry.h"
#include "engine/registry/module_file.h"
#include "gldevice/opengl_device_desc.h"
#include "tests/support/scene_text.h"
#include "wzr/attributes/attribute_state.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/report/scene_report.h"

namespace {

// Two mesh nodes of a scene without materials, and a camera.
std::string scene_text() {
  // Both quads have material -1, the second through the copy, so both names are expected from
  // get_nodes_without_material.
  wzrtest::QuadText first;
  first.name = "First";
  first.material = -1;
  wzrtest::QuadText second = first;
  second.name = "Second";
  second.x = 3;
  return wzrtest::header() + wzrtest::quad(first) + wzrtest::quad(second) +
         wzrtest::camera("Eye", 0, -10, 0, 0, 0, 0);
}

// Loads wzr.so into a registry of its own, fetches the report through the module's export and
// creates an importer from the same module, then reads the scene file into it. The cases compare
// that importer with one linked into the test program, whose module state is separate.
class ModuleSceneReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each case has a file of its own: the cases run side by side.
    path_ = std::string(::testing::TempDir()) + "module_scene_report_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wzr";
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before load_file opens it.
    std::ofstream(path_, std::ios::binary) << scene_text();
    std::string why;
    ASSERT_TRUE(load_module_file(registry_, KORV_BIN_DIR "/wzr.so", why)) << why;
    // The lookup goes by class id and export name and returns an untyped address; the cast is
    // right only while GetSceneReportFn matches the signature of the function exported under
    // kGetSceneReport.
    const auto entry = reinterpret_cast<PluginClass::GetSceneReportFn>(
        registry_.find_class_module_export(kWzrImporterClassId, PluginClass::kGetSceneReport));
    ASSERT_NE(entry, nullptr);
    report_ = entry();
    ASSERT_NE(report_, nullptr);
    importer_.reset(dynamic_cast<ImportableBaseC*>(registry_.create_instance(kWzrImporterClassId)));
    ASSERT_NE(importer_, nullptr);
    ASSERT_TRUE(importer_->load_file(path_.c_str(), nullptr));
  }
  void TearDown() override {
    importer_.reset();
    std::remove(path_.c_str());
  }

  std::string path_;
  ClassRegistryC registry_;
  SceneReportC* report_ = nullptr;
  // Declared after registry_ and therefore destroyed before it. TearDown already releases the
  // importer earlier, while the registry that loaded its module still exists.
  ModulePtr<ImportableBaseC> importer_;
};

TEST_F(ModuleSceneReport, TheSummaryIsTheReportOfTheModulesOwnImporter) {
  ModulePtr<WzrImporterC> linked(new WzrImporterC());
  ASSERT_TRUE(linked->load_file(path_.c_str(), nullptr));
  const std::int32_t tick = 800;
  struct CaseC {
    bool json;
    const std::int32_t* at;
  };
  // The module's report takes the tick as a pointer, with null for no tick, while the linked
  // function takes an optional. The three cases cover plain text, JSON, and JSON at tick 800, and
  // the texts must match byte for byte.
  for (const CaseC& c : {CaseC{false, nullptr}, CaseC{true, nullptr}, CaseC{true, &tick}}) {
    std::string text;
    ASSERT_TRUE(report_->describe_scene(importer_.get(), c.json, c.at, text));
    const std::optional<std::int32_t> at = c.at != nullptr ? std::optional(*c.at) : std::nullopt;
    EXPECT_EQ(text, describe_scene(*linked, c.json, at)) << c.json << " " << (c.at != nullptr);
  }
}

TEST_F(ModuleSceneReport, NamesTheNodesWithoutMaterial) {
  // The vector starts with an entry so that an exact match proves the call replaces the contents
  // instead of appending to them. The messages below start the same way and must end up empty.
  std::vector<std::string> names{"left from before"};
  ASSERT_TRUE(report_->get_nodes_without_material(importer_.get(), names));
  EXPECT_EQ(names, (std::vector<std::string>{"First", "Second"}));
  std::vector<std::string> messages{"left from before"};
  ASSERT_TRUE(report_->get_load_messages(importer_.get(), messages));
  EXPECT_TRUE(messages.empty());
}

TEST_F(ModuleSceneReport, AnswersForNoOtherObject) {
  // Filled beforehand to show that a refused call returns false and leaves its output argument as
  // it was.
  std::string text = "kept";
  std::vector<std::string> names{"kept"};
  EXPECT_FALSE(report_->describe_scene(nullptr, false, nullptr, text));
  EXPECT_FALSE(report_->get_nodes_without_material(nullptr, names));
  EXPECT_FALSE(report_->get_load_messages(nullptr, names));
  EXPECT_EQ(text, "kept");
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  // The importer is no effect: a view needs the module's player effect too.
  EXPECT_EQ(report_->open_view(importer_.get(), nullptr, 0.75f), nullptr);
  EXPECT_EQ(report_->open_view(nullptr, nullptr, 0.75f), nullptr);
}

// The reload setting reaches the state of the importer's module, which every scene of that
// module shares, and no other; a word that names no setting changes nothing.
TEST_F(ModuleSceneReport, TheReloadSettingGoesToTheImportersModule) {
  // A second importer from the same registry shares the module state with importer_, so a setting
  // made through one must be visible through the other. The linked importer uses the state of the
  // test program and must stay at none.
  ModulePtr<ImportableBaseC> sibling(
      dynamic_cast<ImportableBaseC*>(registry_.create_instance(kWzrImporterClassId)));
  ASSERT_NE(sibling, nullptr);
  ModulePtr<WzrImporterC> linked(new WzrImporterC());
  // The static_cast relies on kWzrImporterClassId creating a WzrImporterC, and on the test and
  // wzr.so being built from the same class definition, since the state is read directly from the
  // module's object.
  const auto setting_of = [](ImportableBaseC* importer) {
    return static_cast<WzrImporterC*>(importer)->get_module_state().attributes.get_reload_setting();
  };
  struct CaseC {
    const char* word;
    bool taken;
    ReloadSetting after;
  };
  // The order of the rows matters because the setting carries over from one to the next: "merge"
  // and null are refused and so still show the keep of the first row.
  for (const CaseC& c : {CaseC{"keep", true, ReloadSetting::keep},
                         CaseC{"merge", false, ReloadSetting::keep},
                         CaseC{nullptr, false, ReloadSetting::keep},
                         CaseC{"ask", true, ReloadSetting::ask},
                         CaseC{"replace", true, ReloadSetting::replace}}) {
    // A std::string must not be built from a null pointer, so the null row gets a label for its
    // messages; the call itself still receives the null.
    const std::string word = c.word != nullptr ? c.word : "null";
    EXPECT_EQ(report_->set_attribute_reload(importer_.get(), c.word), c.taken) << word;
    EXPECT_EQ(setting_of(importer_.get()), c.after) << word;
    EXPECT_EQ(setting_of(sibling.get()), c.after) << word;
    EXPECT_EQ(linked->get_module_state().attributes.get_reload_setting(), ReloadSetting::none)
        << word;
  }
  // Without an importer there is no module to address, so the call fails and the replace left by
  // the last row stays.
  EXPECT_FALSE(report_->set_attribute_reload(nullptr, "keep"));
  EXPECT_EQ(setting_of(importer_.get()), ReloadSetting::replace);
}

TEST_F(ModuleSceneReport, AViewAddsTheViewersCameraAfterTheScenes) {
  ModulePtr<EffectBaseC> effect(
      dynamic_cast<EffectBaseC*>(registry_.create_instance(kWzrPlayerClassId)));
  ASSERT_NE(effect, nullptr);
  // The view is declared after the effect and so is released first, through its own deleter; the
  // importer outlives both because TearDown runs after the test body.
  const std::unique_ptr<SceneViewC, SceneViewReleaseC> view(
      report_->open_view(importer_.get(), effect.get(), 0.75f));
  ASSERT_NE(view, nullptr);
  // Scene cameras come first: "Eye" has index 0, so the viewer's camera gets index 1, equal to the
  // scene camera count. Index 2 is past the end and is answered with "none".
  EXPECT_EQ(view->get_scene_camera_count(), 1);
  EXPECT_EQ(view->get_camera_count(), 2);
  EXPECT_EQ(view->get_viewer_camera(), 1);
  EXPECT_EQ(view->get_camera_name(0), "Eye");
  EXPECT_EQ(view->get_camera_name(1), "Viewer");
  EXPECT_EQ(view->get_camera_name(2), "none");
  view->place(OrbitC(), view->get_viewer_camera());
}

// The host's own classes, and a module without the export, offer no report.
TEST(ModuleExports, FoundOnlyInTheModuleThatGaveTheClass) {
  ClassRegistryC registry;
  std::string why;
  ASSERT_TRUE(load_module_file(registry, KORV_BIN_DIR "/img.so", why)) << why;
  ASSERT_GT(registry.get_class_count(), 0);
  const ClassIdentifierC image = registry.get_classdesc_at(0)->get_class_id();
  // This lookup has to succeed to give the next one meaning: the class does lead to its module, so
  // the null for kGetSceneReport can only mean that img.so lacks that export.
  EXPECT_NE(registry.find_class_module_export(image, PluginClass::kGetApiVersion), nullptr);
  EXPECT_EQ(registry.find_class_module_export(image, PluginClass::kGetSceneReport), nullptr);
  // The importer's class is not registered here because wzr.so was not loaded into this registry,
  // so even an export that img.so has is not found for it.
  EXPECT_EQ(registry.find_class_module_export(kWzrImporterClassId, PluginClass::kGetApiVersion),
            nullptr);
  // Registered directly and not through a module file, so the class is known to the registry but
  // has no module in which to look for exports.
  PluginClass::ClassDescC* device = opengl_device_class_desc();
  registry.register_classdesc(device);
  EXPECT_EQ(registry.find_class_module_export(device->get_class_id(), PluginClass::kGetApiVersion),
            nullptr);
}

}  // namespace
