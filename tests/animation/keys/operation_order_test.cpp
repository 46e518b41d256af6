// Modules call keys, controllers and time segments through their virtual tables, so
// the place of every operation is pinned here. With the Itanium C++ ABI a pointer to
// a virtual member function holds 1 + the byte offset of its slot; the virtual
// destructor (operation 4) takes two slots, so operation n > 4 sits in slot n + 1.
#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "animation/keys/controller.h"
#include "animation/keys/file_key.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"

namespace {

// Undoes the encoding described above. Operation 5 sits in slot 6, so with 8-byte pointers its
// member pointer holds 1 + 48 = 49; (49 - 1) / 8 gives slot 6, and taking off the destructor's
// extra slot gives 5 again. It works for virtual functions only, since a non-virtual one stores
// its address in that word.
template <typename Pointer>
std::ptrdiff_t operation_of(Pointer operation) {
  struct {
    std::uintptr_t pointer;
    // The adjustment to the object pointer is not used here, but it is part of a member pointer
    // and must be present for the sizes to match.
    std::ptrdiff_t adjustment;
  } raw;
  static_assert(sizeof raw == sizeof operation);
  // A member pointer cannot be cast to an integer, so its bytes are copied out.
  std::memcpy(&raw, &operation, sizeof raw);
  const auto slot = static_cast<std::ptrdiff_t>((raw.pointer - 1) / sizeof(void*));
  return slot > 4 ? slot - 1 : slot;
}

TEST(OperationOrder, Keys) {
  // The cast spells out the signature, which selects this create if the name is overloaded.
  EXPECT_EQ(operation_of(static_cast<KeyC* (KeyC::*)(RestorableC*)>(&KeyC::create)), 5);
  EXPECT_EQ(operation_of(&KeyC::load), 15);
  EXPECT_EQ(operation_of(&KeyC::get_time), 16);
  EXPECT_EQ(operation_of(&KeyC::set_time), 17);
  EXPECT_EQ(operation_of(&KeyC::set_flags), 18);
  EXPECT_EQ(operation_of(&KeyC::add_flags), 19);
  EXPECT_EQ(operation_of(&KeyC::remove_flags), 20);
  EXPECT_EQ(operation_of(&KeyC::toggle_flags), 21);
  EXPECT_EQ(operation_of(&KeyC::get_flags), 22);

  // The tangent and value operations follow KeyC's last one, 22. The setters from 28 to 32 come
  // after the getters from 23 to 27, so inserting an operation anywhere among them shifts the
  // numbers checked after it.
  EXPECT_EQ(operation_of(&ValueKeyC::get_ease_in), 23);
  EXPECT_EQ(operation_of(&ValueKeyC::get_bias), 27);
  EXPECT_EQ(operation_of(&ValueKeyC::set_ease_in), 28);
  EXPECT_EQ(operation_of(&ValueKeyC::set_bias), 32);
  EXPECT_EQ(operation_of(&ValueKeyC::get_value), 33);
  EXPECT_EQ(operation_of(&ValueKeyC::set_value), 34);
  EXPECT_EQ(operation_of(&ValueKeyC::get_in_tangent), 35);
  EXPECT_EQ(operation_of(&ValueKeyC::set_in_tangent), 36);
  EXPECT_EQ(operation_of(&ValueKeyC::get_out_tangent), 37);
  EXPECT_EQ(operation_of(&ValueKeyC::set_out_tangent), 38);

  // File keys also start at 23: they extend KeyC separately from value keys, so the same number
  // means a different operation in each.
  EXPECT_EQ(operation_of(&FileKeyC::set_file), 23);
  EXPECT_EQ(operation_of(&FileKeyC::get_file), 24);
  EXPECT_EQ(operation_of(&FileKeyC::set_time_scale), 25);
  EXPECT_EQ(operation_of(&FileKeyC::get_time_scale), 26);
  EXPECT_EQ(operation_of(&FileKeyC::set_time_offset), 27);
  EXPECT_EQ(operation_of(&FileKeyC::get_time_offset), 28);
}

// The numbers run from 16 to 39 without a gap, so swapping any two of these declarations, or
// inserting one between them, fails a check.
TEST(OperationOrder, Controller) {
  using C = ControllerC;
  EXPECT_EQ(operation_of(&C::get_key_count), 16);
  EXPECT_EQ(operation_of(&C::get_key), 17);
  EXPECT_EQ(operation_of(&C::delete_key), 18);
  EXPECT_EQ(operation_of(&C::get_key_at_time), 19);
  EXPECT_EQ(operation_of(&C::add_key), 20);
  EXPECT_EQ(operation_of(&C::set_before_mode), 21);
  EXPECT_EQ(operation_of(&C::set_after_mode), 22);
  EXPECT_EQ(operation_of(&C::get_before_mode), 23);
  EXPECT_EQ(operation_of(&C::get_after_mode), 24);
  EXPECT_EQ(operation_of(&C::sort_keys), 25);
  EXPECT_EQ(operation_of(&C::update_tangents), 26);
  EXPECT_EQ(operation_of(&C::get_file), 27);
  EXPECT_EQ(operation_of(&C::get_color), 28);
  EXPECT_EQ(operation_of(&C::get_vector3), 29);
  EXPECT_EQ(operation_of(&C::get_vector2), 30);
  EXPECT_EQ(operation_of(&C::get_float), 31);
  EXPECT_EQ(operation_of(&C::get_int), 32);
  EXPECT_EQ(operation_of(&C::get_value), 33);
  EXPECT_EQ(operation_of(&C::get_start_time), 34);
  EXPECT_EQ(operation_of(&C::get_end_time), 35);
  EXPECT_EQ(operation_of(&C::get_type), 36);
  EXPECT_EQ(operation_of(&C::set_type), 37);
  EXPECT_EQ(operation_of(&C::get_channel_count), 38);
}

// Time segments number their own operations from 16 as controllers do, again without a gap.
TEST(OperationOrder, TimeSegment) {
  using T = TimeSegmentC;
  EXPECT_EQ(operation_of(&T::get_offset), 16);
  EXPECT_EQ(operation_of(&T::set_offset), 17);
  EXPECT_EQ(operation_of(&T::get_key_count), 18);
  EXPECT_EQ(operation_of(&T::get_key), 19);
  EXPECT_EQ(operation_of(&T::delete_key), 20);
  EXPECT_EQ(operation_of(&T::get_key_time), 21);
  EXPECT_EQ(operation_of(&T::set_key_time), 22);
  EXPECT_EQ(operation_of(&T::find_key), 23);
  EXPECT_EQ(operation_of(&T::add_key), 24);
  EXPECT_EQ(operation_of(&T::sort_keys), 25);
  EXPECT_EQ(operation_of(&T::is_active), 26);
}

}  // namespace
