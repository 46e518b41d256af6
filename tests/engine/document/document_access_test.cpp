/*
 * Checks that one initialization pass over a scene, a file list and a device list reaches the
 * scene's effects first and then the importers in list order. The scene stub and the test
 * importers write their calls as text into one shared journal, so comparing its lines checks order
 * and arguments together. The pass needs all three parts set beforehand and does nothing if one is
 * absent.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/device/device_list.h"
#include "engine/document/document_access.h"
#include "engine/files/file_list.h"
#include "tests/support/test_importer.h"

namespace {

class TestSceneC : public InitializableSceneC {
 public:
  TestSceneC(ImporterJournal* journal, std::int32_t bpm, std::int32_t subdivision)
      : journal_(journal), bpm_(bpm), subdivision_(subdivision) {}
  std::int32_t get_beats_per_minute() override { return bpm_; }
  std::int32_t get_beat_subdivision() override { return subdivision_; }
  std::int32_t get_time_setting_b() override { return 3; }
  std::int32_t initialize_effects(std::uint32_t reason, DeviceListC*, TimeBaseC* time) override {
    journal_->events.push_back("effects " + std::to_string(reason) + " " +
                               std::to_string(static_cast<int>(time->ticks_per_second)) + " " +
                               std::to_string(time->get_time_setting_b()));
    return 0;
  }

 private:
  ImporterJournal* journal_;
  std::int32_t bpm_, subdivision_;
};

class DocumentAccessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    files->add_file(new TestImporterC(&journal, "scene.wzr"), 0);
    files->add_folder("textures", 0);
    files->add_file(new TestImporterC(&journal, "wall.png"), 0);
  }

  ImporterJournal journal;
  TestSceneC scene{&journal, 90, 4};
  ModulePtr<FileListC> files{FileListC::create_new()};
  DeviceListC devices;
};

TEST_F(DocumentAccessTest, PassInitializesEffectsThenImportersInFileOrder) {
  DocumentAccessC access;
  access.set_scene(&scene);
  access.set_file_list(files.get());
  access.set_device_list(&devices);
  access.initialize_all(1);
  // At 90 beats a minute and 4 subdivisions a beat there are 360 subdivisions a minute, 6 a
  // second; 1536 ticks a second is 256 for each. The folder between the two files adds no line.
  EXPECT_EQ(journal.events,
            (std::vector<std::string>{"effects 1 1536 3", "scene.wzr initialize 1 1536",
                                      "wall.png initialize 1 1536"}));
}

TEST_F(DocumentAccessTest, PassWithAnyPartMissingDoesNothing) {
  // Each round leaves out one part and sets the other two.
  for (int missing = 0; missing < 3; ++missing) {
    DocumentAccessC access;
    if (missing != 0) access.set_scene(&scene);
    if (missing != 1) access.set_file_list(files.get());
    if (missing != 2) access.set_device_list(&devices);
    access.initialize_all(1);
    EXPECT_TRUE(journal.events.empty()) << "missing part " << missing;
  }
}

}  // namespace
