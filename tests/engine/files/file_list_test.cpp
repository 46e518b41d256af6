/*
 * Checks how a file list stores files and folders, owns and releases their importers, finds
 * entries, counts references and reports edits to an undo recorder. Test importers write what
 * happens to them into a journal, so a test acts on the list and then reads the journal's events
 * and release count. Ownership is the thread through most cases: an importer passes to the list
 * when it is added, a copied list only shares it, and an installed recorder takes over what is
 * removed. Tests that install a recorder detach it again before it goes out of scope.
 */
#include <gtest/gtest.h>

#include "engine/files/file_list.h"
#include "tests/support/test_importer.h"
#include "tests/support/recording_undo.h"

namespace {

using Handed = std::pair<RestorableC*, int>;

class FileListTest : public ::testing::Test {
 protected:
  // The raw pointer is meant to go straight into add_file, after which the list is responsible for
  // releasing it. Importers share the class identifier {7, 1} unless a test needs them to differ.
  TestImporterC* importer(const char* path, ClassIdentifierC id = {7, 1}) {
    return new TestImporterC(&journal, path, id);
  }

  // Must stay declared before the list: members are destroyed in reverse order, so importers that
  // end with the list can still write to the journal.
  ImporterJournal journal;
  ModulePtr<FileListC> list{FileListC::create_new()};
};

class RecordingImportInterfaceC : public ImportInterfaceC {
 public:
  FileHandleC* request_file(const char*, const SuperClassIdC&, const ClassIdentifierC&) override {
    return nullptr;
  }
  // Keeps the pointer and kind in call order without taking ownership, so a test can compare them
  // with the importer the handle holds afterwards.
  void importer_created(ImportableBaseC* importable, std::int32_t kind) override {
    created.emplace_back(importable, kind);
  }
  std::vector<std::pair<ImportableBaseC*, std::int32_t>> created;
};

// A folder takes an index just as a file does: the calls wall, Textures, floor give 0, 1 and 2,
// and index 3, one past the end, answers null.
TEST_F(FileListTest, FilesAndFoldersShareOneIndexSpace) {
  FileHandleC* wall = list->add_file(importer("maps/wall.png"), 0);
  FileHandleC* folder = list->add_folder("Textures", 5);
  FileHandleC* floor = list->add_file(importer("maps/floor.png"), 0);

  ASSERT_EQ(list->get_file_count(), 3u);
  EXPECT_EQ(list->get_file(0), wall);
  EXPECT_EQ(list->get_file(1), folder);
  EXPECT_EQ(list->get_file(2), floor);
  EXPECT_EQ(list->get_file(3), nullptr);
  EXPECT_EQ(folder->get_importable(), nullptr);
  EXPECT_EQ(folder->get_flags(), FILE_HANDLE_FOLDER);
  EXPECT_STREQ(folder->get_name(), "Textures");
  EXPECT_EQ(folder->get_tag(), 5u);
  EXPECT_EQ(wall->get_flags(), 0u);
}

TEST_F(FileListTest, ReleasingTheListReleasesEveryImporter) {
  list->add_file(importer("a.png"), 0);
  list->add_folder("f", 0);
  list->add_file(importer("b.png"), 0);
  list.reset();
  // Three entries but two releases, because the folder has no importer to count.
  EXPECT_EQ(journal.released, 2);
}

// An importer whose end is written down, with the files it still refers to then: a
// nested scene's effects reach into the 3D scene files they show while they end.
class OrderedImporterC : public TestImporterC {
 public:
  // Passes no journal, as these importers report through the order list alone, which must outlive
  // them.
  OrderedImporterC(std::vector<std::string>* order, const char* name)
      : TestImporterC(nullptr, name), order_(order) {}

 protected:
  // Runs before the base destructor, so the file name can still be read here. Being protected, it
  // also keeps tests from deleting an importer directly instead of releasing it.
  ~OrderedImporterC() override { order_->push_back(get_filename()); }

 private:
  std::vector<std::string>* order_;
};

TEST_F(FileListTest, ImportersEndAfterEveryImporterReferringToThem) {
  struct Case {
    const char* what;
    std::vector<std::vector<int>> references;  // per file: the files it refers to
    std::vector<std::string> order;
  };
  // With {{}, {}, {0}}, c refers to a, so a has to wait: b, c, a. In the cycle, a and b refer to
  // each other and neither can go first by the rule; c is free and ends first, then a and b follow
  // in list order.
  const Case cases[] = {
      {"nothing refers: list order", {{}, {}, {}}, {"a", "b", "c"}},
      {"a later file refers to an earlier one", {{}, {}, {0}}, {"b", "c", "a"}},
      {"a chain", {{}, {0}, {1}}, {"c", "b", "a"}},
      {"an earlier file refers to a later one", {{2}, {}, {}}, {"a", "b", "c"}},
      {"a cycle goes in list order", {{1}, {0}, {}}, {"c", "a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Declared outside the inner block because the importers write to it when the list is
    // destroyed at the block's end, and the comparison comes after that.
    std::vector<std::string> order;
    {
      ModulePtr<FileListC> files{FileListC::create_new()};
      std::vector<OrderedImporterC*> importers;
      std::vector<FileHandleC*> handles;
      for (const char* name : {"a", "b", "c"}) {
        importers.push_back(new OrderedImporterC(&order, name));
        handles.push_back(files->add_file(importers.back(), 0));
      }
      // References are wired only once the three files are added, since a file may refer to a
      // later one whose handle does not exist before then.
      for (std::size_t i = 0; i < c.references.size(); ++i) {
        for (int target : c.references[i]) {
          importers[i]->references.push_back(handles[static_cast<std::size_t>(target)]);
        }
      }
    }
    EXPECT_EQ(order, c.order);
  }
}

TEST_F(FileListTest, CopiedListSharesHandlesWithoutReleasingThem) {
  list->add_file(importer("a.png"), 0);
  ModulePtr<FileListC> copy(static_cast<FileListC*>(list->duplicate()));
  ASSERT_EQ(copy->get_file_count(), 1u);
  // The same handle pointer, not an equal one: duplicating the list does not duplicate its
  // entries.
  EXPECT_EQ(copy->get_file(0), list->get_file(0));
  copy.reset();
  EXPECT_EQ(journal.released, 0);
  EXPECT_STREQ(list->get_file(0)->get_importable()->get_filename(), "a.png");
  list.reset();
  EXPECT_EQ(journal.released, 1);
}

// A list that had handles of its own and receives a copy: what it no longer holds is
// released, what it only shares stays with the owner, and what it adds later is its own.
TEST_F(FileListTest, CopyIntoAListWithHandlesOfItsOwn) {
  ModulePtr<FileListC> receiver(FileListC::create_new());
  receiver->add_file(importer("mine.png"), 0);
  list->add_file(importer("shared.png"), 0);
  receiver->copy(list.get());
  EXPECT_EQ(journal.released, 1) << "mine.png is no longer in any list";
  ASSERT_EQ(receiver->get_file_count(), 1u);
  EXPECT_EQ(receiver->get_file(0), list->get_file(0));
  receiver->add_file(importer("added.png"), 0);
  receiver.reset();
  EXPECT_EQ(journal.released, 2) << "added.png goes with the receiver, shared.png does not";
  EXPECT_STREQ(list->get_file(0)->get_importable()->get_filename(), "shared.png");
  list.reset();
  EXPECT_EQ(journal.released, 3);
}

TEST_F(FileListTest, CopyBackFromItsOwnCopyKeepsOwningTheHandles) {
  list->add_file(importer("a.png"), 0);
  ModulePtr<FileListC> copy(static_cast<FileListC*>(list->duplicate()));
  // The list receives handles it already owns. Releasing them as replaced would raise the count at
  // once, and marking them as merely shared would leave it at 0 after the final reset.
  list->copy(copy.get());
  copy.reset();
  EXPECT_EQ(journal.released, 0);
  ASSERT_EQ(list->get_file_count(), 1u);
  list.reset();
  EXPECT_EQ(journal.released, 1) << "a.png is still the list's own";
}

TEST_F(FileListTest, FindsFilesByNameIgnoringCaseAndFolders) {
  list->add_folder("tex.png", 0);  // no importer: never matched
  FileHandleC* tex = list->add_file(importer("/data/maps/tex.png"), 0);
  list->add_file(importer("C:\\other\\TEX.PNG"), 0);  // a later match loses
  FileHandleC* bare = list->add_file(importer("readme"), 0);

  // Only the part after the last slash, backslash or drive colon counts, and it must match whole
  // apart from case. So "D:Tex.png" finds tex.png, while "tex" and "tex.pn" find nothing.
  struct Case {
    const char* path;
    FileHandleC* found;
  } const cases[] = {
      {"C:\\scenes\\textures\\Tex.PNG", tex},
      {"tex.png", tex},
      {"D:Tex.png", tex},
      {"textures/tex.png", tex},
      {"tex.pn", nullptr},
      {"tex", nullptr},
      {"ex.png", nullptr},
      {"README", bare},
      {"readme.", nullptr},
      {"C:\\textures\\", nullptr},  // no file name part
      {".png", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list->find_file_by_name(c.path), c.found) << c.path;
  }
}

TEST_F(FileListTest, FindsFilesByImporter) {
  // Same file name but another class identifier, and placed first, so a search that compared names
  // alone would stop here.
  list->add_file(importer("scene.wzr", {9, 9}), 0);
  FileHandleC* wanted = list->add_file(importer("scene.wzr", {7, 1}), 0);
  // A separate object that was never added: the match rests on file name and class identifier, not
  // on the pointer. Unlike the search by name, case matters here, which is why "Scene.wzr" is not
  // found.
  ModulePtr<TestImporterC> probe(new TestImporterC(nullptr, "scene.wzr", {7, 1}));
  ModulePtr<TestImporterC> stranger(new TestImporterC(nullptr, "Scene.wzr", {7, 1}));
  EXPECT_EQ(list->find_file_by_importable(probe.get()), wanted);
  EXPECT_EQ(list->find_file_by_importable(stranger.get()), nullptr);
  EXPECT_EQ(list->find_file_by_importable(nullptr), nullptr);
}

TEST_F(FileListTest, CountingPassStartsFromZeroAndCountsImporterReferences) {
  FileHandleC* scene = list->add_file(importer("scene.wzr"), 0);
  FileHandleC* wall = list->add_file(importer("wall.png"), 0);
  FileHandleC* floor = list->add_file(importer("floor.png"), 0);
  auto* scene_importer = static_cast<TestImporterC*>(scene->get_importable());
  // Repeats count and null is skipped: wall gets 2 and floor gets 1.
  scene_importer->references = {wall, nullptr, wall, floor};
  // Leftover counts from before the pass. Floor must end at 1 rather than 3, and scene, which no
  // importer refers to, at 0.
  floor->add_reference();
  floor->add_reference();
  scene->add_reference();

  list->count_references();
  EXPECT_EQ(scene->get_reference_count(), 0);
  EXPECT_EQ(wall->get_reference_count(), 2);
  EXPECT_EQ(floor->get_reference_count(), 1);

  // Holders outside the list add theirs afterwards; a second pass starts over.
  scene->add_reference();
  list->count_references();
  EXPECT_EQ(scene->get_reference_count(), 0);
  EXPECT_EQ(wall->get_reference_count(), 2);
}

TEST_F(FileListTest, RemovingWithoutRecorderReleasesHandleAndImporter) {
  list->add_file(importer("a.png"), 0);
  FileHandleC* b = list->add_file(importer("b.png"), 0);
  FileHandleC* c = list->add_file(importer("c.png"), 0);

  // The entries behind the removed one move up, so b is now at index 0.
  list->remove_file_at(0);
  EXPECT_EQ(journal.released, 1);
  ASSERT_EQ(list->get_file_count(), 2u);
  EXPECT_EQ(list->get_file(0), b);

  list->remove_file(c);
  EXPECT_EQ(journal.released, 2);
  list->remove_file(c);  // no longer in the list
  list->remove_file_at(7);
  EXPECT_EQ(list->get_file_count(), 1u);
  EXPECT_EQ(journal.released, 2);
}

TEST_F(FileListTest, RecorderReceivesAddedAndRemovedData) {
  RecordingUndoC undo;
  list->set_undo(&undo);
  ImportableBaseC* a = importer("a.png");
  FileHandleC* handle = list->add_file(a, 0);
  FileHandleC* folder = list->add_folder("f", 0);
  // The importer is handed over before its handle, and a folder yields a single entry because it
  // has no importer.
  EXPECT_EQ(undo.added_or_removed, (std::vector<Handed>{{a, UNDO_ADDED}, {handle, UNDO_ADDED},
                                             {folder, UNDO_ADDED}}));
  undo.added_or_removed.clear();

  list->remove_file_at(0);
  EXPECT_EQ(undo.added_or_removed, (std::vector<Handed>{{a, UNDO_REMOVED}, {handle, UNDO_REMOVED}}));
  EXPECT_EQ(journal.released, 0) << "the recorder owns what was removed";
  EXPECT_EQ(list->get_file_count(), 1u);
  list->set_undo(nullptr);
  list.reset();
}

TEST_F(FileListTest, EditFileAnswers) {
  list->add_file(importer("a.png"), 0);
  list->add_folder("f", 0);
  int argument = 0;

  // Without a recorder nothing reaches the importer.
  EXPECT_TRUE(list->edit_file(0, nullptr, nullptr, nullptr));
  EXPECT_TRUE(journal.events.empty());

  RecordingUndoC undo;
  list->set_undo(&undo);
  EXPECT_TRUE(list->edit_file(9, nullptr, nullptr, nullptr));  // out of range
  EXPECT_FALSE(list->edit_file(1, &argument, nullptr, nullptr));  // a folder has no importer
  // This call and the next differ only in the first pointer, and the answer follows it. They are
  // also the only two that reach the importer, hence two events and two snapshots; the bad index
  // and the folder are answered earlier.
  EXPECT_TRUE(list->edit_file(0, &argument, nullptr, nullptr));
  EXPECT_FALSE(list->edit_file(0, nullptr, nullptr, nullptr));
  EXPECT_EQ(journal.events, (std::vector<std::string>{"host_query_2", "host_query_2"}));

  ImportableBaseC* a = list->get_file(0)->get_importable();
  ASSERT_EQ(undo.snapshots.size(), 2u);
  EXPECT_EQ(undo.snapshots[0]->get_origin(), a);
  EXPECT_EQ(a->get_undo(), nullptr) << "the importer's own recorder is put back";
  // The list belongs to the fixture and outlives the local recorder, so it must not keep pointing
  // at it.
  list->set_undo(nullptr);
}

TEST_F(FileListTest, ReloadAndReplaceGiveTheHandleANewImporter) {
  FileHandleC* handle = list->add_file(importer("maps/wall.png"), 0);
  ImportableBaseC* old_importer = handle->get_importable();
  RecordingImportInterfaceC host;

  list->reload_file(0, &host);  // no recorder: nothing happens
  EXPECT_EQ(handle->get_importable(), old_importer);
  EXPECT_TRUE(journal.events.empty());

  RecordingUndoC undo;
  list->set_undo(&undo);
  list->reload_file(0, &host);
  ImportableBaseC* reloaded = handle->get_importable();
  ASSERT_NE(reloaded, old_importer);
  // Reloading copies the importer and loads the same path into the copy; the handle stays the same
  // object, so whoever holds it sees the new importer.
  EXPECT_EQ(journal.events, (std::vector<std::string>{"copy", "load_file maps/wall.png"}));
  EXPECT_EQ(host.created, (std::vector<std::pair<ImportableBaseC*, std::int32_t>>{{reloaded, 1}}));
  EXPECT_EQ(undo.added_or_removed,
            (std::vector<Handed>{{old_importer, UNDO_REMOVED}, {reloaded, UNDO_ADDED}}));
  ASSERT_EQ(undo.snapshots.size(), 1u);
  // The snapshot is of the handle, since its importer pointer is what changes.
  EXPECT_EQ(undo.snapshots[0]->get_origin(), handle);
  EXPECT_EQ(handle->get_undo(), nullptr);

  journal.events.clear();
  list->replace_file(0, "maps/brick.png", nullptr);
  ImportableBaseC* replaced = handle->get_importable();
  ASSERT_NE(replaced, reloaded);
  // Replacing loads the new path without a copy step, and it works with no host to notify.
  EXPECT_EQ(journal.events, (std::vector<std::string>{"load_file maps/brick.png"}));
  EXPECT_STREQ(replaced->get_filename(), "maps/brick.png");

  list->reload_file(5, &host);  // out of range
  list->set_undo(nullptr);
  // The recorder is still alive at the check below, so of the three importers made in this test
  // only the current one has been released.
  list.reset();
  // The list released the current importer, the recorder the two it was handed as removed.
  EXPECT_EQ(journal.released, 1);
}

}  // namespace
