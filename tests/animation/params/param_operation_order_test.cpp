// Effects in plug-in modules call parameters, gizmos and effects of another module by
// the place of each operation in the virtual table, so the places are pinned here.
// With the Itanium C++ ABI a pointer to a virtual member function holds 1 + the byte
// offset of its slot; the virtual destructor (operation 4) takes two slots, so an
// operation numbered n after it sits in slot n + 1.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "animation/effects/effect_base.h"
#include "animation/gizmos/param_list_gizmo.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"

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

constexpr std::ptrdiff_t place(int operation) { return operation + 1; }

TEST(ParamOperationOrder, ParameterBase) {
  using P = ParameterBaseC;
  EXPECT_EQ(slot_of(&P::save), place(14));
  EXPECT_EQ(slot_of(&P::set_flags), place(16));
  EXPECT_EQ(slot_of(&P::get_type), place(23));
  EXPECT_EQ(slot_of(&P::set_controller), place(26));
  EXPECT_EQ(slot_of(&P::get_min_max), place(30));
  EXPECT_EQ(slot_of(&P::get_parent), place(36));
}

TEST(ParamOperationOrder, ParameterTypes) {
  EXPECT_EQ(slot_of(&IntParamC::set_min_max), place(37));
  EXPECT_EQ(
      slot_of(static_cast<void (IntParamC::*)(i32, const std::string&)>(&IntParamC::add_label)),
      place(41));
  EXPECT_EQ(slot_of(static_cast<void (IntParamC::*)(i32, const char*)>(&IntParamC::add_label)),
            place(42));
  EXPECT_EQ(slot_of(&IntParamC::get_label_value), place(45));
  EXPECT_EQ(slot_of(&IntParamC::get_val), place(48));
  EXPECT_EQ(slot_of(&FloatParamC::set_min_max), place(37));
  EXPECT_EQ(slot_of(&FloatParamC::get_val), place(41));
  EXPECT_EQ(slot_of(&Vector2ParamC::set_val), place(40));
  EXPECT_EQ(slot_of(&Vector3ParamC::get_val), place(41));
  EXPECT_EQ(slot_of(&ColorParamC::get_val), place(38));
  EXPECT_EQ(slot_of(&TextParamC::get_val), place(38));
  EXPECT_EQ(slot_of(&FileParamC::set_file), place(37));
  EXPECT_EQ(
      slot_of(static_cast<void (FileParamC::*)(i32, FileHandleC**, i32*)>(&FileParamC::get_file)),
      place(38));
  EXPECT_EQ(slot_of(static_cast<FileHandleC* (FileParamC::*)(i32)>(&FileParamC::get_file)),
            place(39));
  EXPECT_EQ(slot_of(&FileParamC::get_time_scale), place(47));
  EXPECT_EQ(slot_of(&FileParamC::add_file_references), place(52));
}

TEST(ParamOperationOrder, GizmosAndEffects) {
  EXPECT_EQ(slot_of(&GizmoBaseC::get_name), place(16));
  EXPECT_EQ(slot_of(&GizmoBaseC::update_notify), place(20));
  EXPECT_EQ(slot_of(&GizmoBaseC::get_flags), place(28));
  EXPECT_EQ(slot_of(&ParamListGizmoC::add_parameter), place(29));
  EXPECT_EQ(slot_of(&ParamListGizmoC::find_parameter), place(31));
  EXPECT_EQ(slot_of(&EffectBaseC::set_name), place(16));
  EXPECT_EQ(slot_of(&EffectBaseC::get_time_segment), place(25));
  EXPECT_EQ(slot_of(&EffectBaseC::update_notify), place(31));
  EXPECT_EQ(slot_of(&EffectBaseC::eval_state), place(34));
  EXPECT_EQ(slot_of(&EffectBaseC::get_transform_matrix), place(36));
}

}  // namespace
