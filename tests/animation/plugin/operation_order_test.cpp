// Separately built modules call each other's virtual operations by their place in the
// virtual table, so the places are pinned here. With the Itanium C++ ABI a pointer to a
// virtual member function holds 1 + the byte offset of its slot; a virtual destructor
// takes two slots, so an operation numbered n after the destructor sits in slot n + 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "animation/files/file_handle.h"
#include "animation/files/image_importable.h"
#include "animation/files/importable_base.h"
#include "animation/plugin/class_desc.h"
#include "animation/time/time_base.h"

namespace {

template <typename Pointer>
std::ptrdiff_t slot_of(Pointer operation) {
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } raw;
  static_assert(sizeof raw == sizeof operation);
  std::memcpy(&raw, &operation, sizeof raw);
  return static_cast<std::ptrdiff_t>((raw.pointer - 1) / sizeof(void*));
}

TEST(OperationOrder, ClassDescriptor) {
  using D = PluginClass::ClassDescC;
  EXPECT_EQ(slot_of(&D::create), 1 + 1);
  EXPECT_EQ(slot_of(&D::get_class_id), 3 + 1);
  EXPECT_EQ(slot_of(&D::get_class_name), 5 + 1);
  EXPECT_EQ(slot_of(&D::get_help_locator), 10 + 1);
  EXPECT_EQ(slot_of(&D::get_needed_device), 14 + 1);
}

TEST(OperationOrder, FileHandle) {
  EXPECT_EQ(slot_of(static_cast<FileHandleC* (FileHandleC::*)()>(&FileHandleC::create)), 0);
  EXPECT_EQ(slot_of(&FileHandleC::load), 15 + 1);
  EXPECT_EQ(slot_of(&FileHandleC::get_importable), 16 + 1);
  EXPECT_EQ(slot_of(&FileHandleC::add_reference), 20 + 1);
  EXPECT_EQ(slot_of(&FileHandleC::get_name), 27 + 1);
  EXPECT_EQ(slot_of(&FileHandleC::get_flags), 33 + 1);
}

TEST(OperationOrder, Importers) {
  EXPECT_EQ(slot_of(&ImportableBaseC::get_filename), 16 + 1);
  EXPECT_EQ(slot_of(&ImportableBaseC::initialize), 21 + 1);
  EXPECT_EQ(slot_of(&ImportableBaseC::get_super_class_id), 25 + 1);
  EXPECT_EQ(slot_of(&ImportableBaseC::eval_state), 29 + 1);
  EXPECT_EQ(slot_of(&ImportableBaseC::is_same_file), 34 + 1);
  EXPECT_EQ(slot_of(&ImageImportableC::get_width), 35 + 1);
  EXPECT_EQ(slot_of(&ImageImportableC::get_pixels), 39 + 1);
  EXPECT_EQ(slot_of(&ImageImportableC::bind_image), 42 + 1);
}

TEST(OperationOrder, TimeBase) {
  EXPECT_EQ(slot_of(&TimeBaseC::to_ticks), 1 + 1);
  EXPECT_EQ(slot_of(&TimeBaseC::get_beats_per_minute), 3 + 1);
  EXPECT_EQ(slot_of(&TimeBaseC::set_playing), 7 + 1);
}

}  // namespace
