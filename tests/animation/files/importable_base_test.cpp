/*
 * Checks when two importers count as the same file, what a duplicated file handle takes over from
 * its source, how the handle's flag operations combine, and which super class an image importer
 * reports. TestImporterC supplies the class id and path for the comparison, and its journal counts
 * releases for the handle test. Each test builds its own objects, so the tests share no state and
 * can run in any order.
 */
#include <gtest/gtest.h>

#include "animation/files/file_handle.h"
#include "animation/files/image_importable.h"
#include "tests/support/test_importer.h"

namespace {

template <typename T>
using Owned = ModulePtr<T>;

TEST(ImportableBase, SameFileNeedsSameClassAndExactPath) {
  struct Case {
    ClassIdentifierC other_class;
    const char* other_path;
    bool same;
  } const cases[] = {
      {{7, 1}, "/data/maps/wall.png", true},
      {{8, 1}, "/data/maps/wall.png", false},  // another importer class, same file
      {{7, 2}, "/data/maps/wall.png", false},  // the second half differs
      {{7, 1}, "/data/maps/Wall.png", false},  // paths compare case-sensitively
      {{7, 1}, "/data/maps/wall.png.bak", false},
  };
  // The reference for every case: class {7, 1} with this path. Each false case changes just one of
  // class or path, so a comparison that ignored either would fail here.
  Owned<TestImporterC> mine(new TestImporterC(nullptr, "/data/maps/wall.png", {7, 1}));
  for (const Case& c : cases) {
    Owned<TestImporterC> other(new TestImporterC(nullptr, c.other_path, c.other_class));
    EXPECT_EQ(mine->is_same_file(other.get()), c.same) << c.other_path;
  }
  EXPECT_FALSE(mine->is_same_file(nullptr));
}

TEST(FileHandle, CopySharesTheImporterAndKeepsItsPlace) {
  // Declared before the importer, which keeps a pointer to it: locals go in reverse order, so the
  // journal outlives the importer.
  ImporterJournal journal;
  Owned<TestImporterC> importer(new TestImporterC(&journal, "scene.wzr"));
  Owned<FileHandleC> handle(FileHandleC::create_new(importer.get(), 42));
  handle->set_name("models");
  handle->set_flags(0x10);
  handle->add_reference();
  handle->add_reference();
  // Index 3 and parent 1 differ from the -1 expected of the copy, so a duplicate that carried the
  // place over would be caught.
  handle->set_file_index(3);
  handle->set_parent(1);

  Owned<FileHandleC> copy(static_cast<FileHandleC*>(handle->duplicate()));
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->get_importable(), importer.get());
  EXPECT_EQ(copy->get_tag(), 42u);
  EXPECT_STREQ(copy->get_name(), "models");
  EXPECT_EQ(copy->get_flags(), 0x10u);
  EXPECT_EQ(copy->get_reference_count(), 2);
  EXPECT_EQ(copy->get_file_index(), -1);
  EXPECT_EQ(copy->get_parent(), -1);

  copy.reset();
  EXPECT_EQ(journal.released, 0) << "releasing a copy must leave the shared importer alone";
  EXPECT_EQ(handle->get_importable(), importer.get());
}

TEST(FileHandle, FlagOperations) {
  Owned<FileHandleC> handle(FileHandleC::create_new(nullptr, 0));
  EXPECT_EQ(handle->get_flags(), 0u);
  handle->set_flags(0b0101);
  handle->add_flags(0b0010);
  EXPECT_EQ(handle->get_flags(), 0b0111u);
  handle->remove_flags(0b0100);
  EXPECT_EQ(handle->get_flags(), 0b0011u);
  // Toggling flips just the bits given: from 0011, bit 0 goes off and bit 3 comes on, while bit 1
  // stays, giving 1010.
  handle->toggle_flags(0b1001);
  EXPECT_EQ(handle->get_flags(), 0b1010u);
  handle->reset_references();
  EXPECT_EQ(handle->get_reference_count(), 0);
}

// The smallest concrete image importer. It leaves get_super_class_id alone on purpose, so the
// answer tested below is the inherited one.
class TestImageC : public ImageImportableC {
 public:
  TestImageC* create() override { return new TestImageC(); }
  TestImageC* create(RestorableC*) override { return new TestImageC(); }
  void copy(RestorableC*) override {}
  void restore(RestorableC*) override {}
  u32 save(ChunkSaverC*) override { return CHUNK_OK; }
  u32 load(ChunkLoaderC*) override { return CHUNK_OK; }
  const char* get_filename() override { return "a.png"; }
  void initialize(std::uint32_t, DeviceListC*, TimeBaseC*) override {}
  ClassIdentifierC get_class_id() override { return {1, 2}; }
  const char* get_class_name() override { return "Image"; }
  const char* get_info() override { return ""; }
  void eval_state(std::int32_t, DeviceListC*, TimeBaseC*) override {}
  std::int32_t get_duration(TimeBaseC*) override { return 0; }
  float get_start_label(TimeBaseC*) override { return 0; }
  float get_end_label(TimeBaseC*) override { return 0; }
  ClassIdentifierC get_default_effect() override { return {}; }
  float get_width() override { return 64; }
  float get_height() override { return 32; }
  void bind_image(DeviceObjectC*, std::int32_t) override {}
};

TEST(ImageImportable, BelongsToTheImageFamily) {
  Owned<ImportableBaseC> image(new TestImageC());
  EXPECT_EQ(image->get_super_class_id(), SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER));
}

}  // namespace
