// Integer labels, and what copy, duplicate and snapshots share or own.
#include <gtest/gtest.h>

#include <string>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "tests/animation/params/param_test_support.h"

namespace {

// Reads the labels by index, so the result shows their stored order as well as their content.
std::vector<std::pair<i32, std::string>> labels_of(IntParamC* param) {
  std::vector<std::pair<i32, std::string>> labels;
  for (i32 i = 0; i < param->get_label_count(); ++i) {
    labels.emplace_back(param->get_label_value(i), param->get_label_name(i));
  }
  return labels;
}

using LabelList = std::vector<std::pair<i32, std::string>>;

// The position comes from the value, not from the order of the calls: adding 5, 1, 3, -2 gives -2,
// 1, 3, 5. Adding 3 a second time replaces the name of the existing label and leaves the count at
// two.
TEST(IntLabels, KeptSortedWithUniqueValues) {
  struct Case {
    const char* what;
    LabelList added;
    LabelList expected;
  };
  const Case cases[] = {
      {"a later equal value renames", {{3, "P"}, {1, "Q"}, {3, "R"}}, {{1, "Q"}, {3, "R"}}},
      {"inserted before the first greater",
       {{5, "a"}, {1, "b"}, {3, "c"}, {-2, "d"}},
       {{-2, "d"}, {1, "b"}, {3, "c"}, {5, "a"}}},
      {"appended after the last", {{1, "a"}, {2, "b"}}, {{1, "a"}, {2, "b"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModulePtr<IntParamC> param(new IntParamC());
    for (const auto& [value, name] : c.added) {
      param->add_label(value, name.c_str());
    }
    EXPECT_EQ(labels_of(param.get()), c.expected);
  }
}

TEST(IntLabels, RemoveClearAndOutsideIndexes) {
  ModulePtr<IntParamC> param(new IntParamC());
  param->add_label(1, std::string("one"));
  param->add_label(2, "two");
  // A null name picks the const char* overload and is stored as an empty name, so it stays
  // distinct from the null returned for an index outside the list.
  param->add_label(3, nullptr);
  param->remove_label(2);
  param->remove_label(42);  // not there: nothing happens
  EXPECT_EQ(labels_of(param.get()), (LabelList{{1, "one"}, {3, ""}}));

  EXPECT_EQ(param->get_label_name(-1), nullptr);
  // Two labels are left, so index 2 is the first one past the end.
  EXPECT_EQ(param->get_label_name(2), nullptr);
  // Outside the list the value is 0, which a real label may have too; the null name is what tells
  // the two apart.
  EXPECT_EQ(param->get_label_value(2), 0);
  EXPECT_EQ(param->get_label_value(-5), 0);

  param->clear_labels();
  EXPECT_EQ(param->get_label_count(), 0);
  EXPECT_EQ(param->get_label_name(0), nullptr);
}

// Each value type: the duplicate owns an equal track, the snapshot shares the track.
template <typename Param>
void check_copy_and_snapshot(Param* param) {
  // The parameter must arrive with an empty track, because the key counts below expect exactly the
  // two keys added here.
  param->add_flags(PARAM_FLAG_ANIMATED);
  ControllerC* controller = param->get_controller();
  // A failed ASSERT leaves this function alone, not the calling test, which goes on with the next
  // type; it also requires the function to return void.
  ASSERT_NE(controller, nullptr);
  controller->add_key(0);
  controller->add_key(100);

  ModulePtr<Param> duplicate(static_cast<Param*>(param->duplicate()));
  ASSERT_NE(duplicate, nullptr);
  EXPECT_NE(duplicate->get_controller(), controller);
  EXPECT_EQ(duplicate->get_controller()->get_key_count(), 2);
  EXPECT_NE(duplicate->get_controller()->get_key(0), controller->get_key(0));
  EXPECT_EQ(duplicate->get_controller()->get_key(1)->get_time(), 100);
  EXPECT_EQ(duplicate->get_flags(), param->get_flags());
  EXPECT_STREQ(duplicate->get_name(), param->get_name());
  EXPECT_EQ(duplicate->get_id(), param->get_id());
  EXPECT_EQ(duplicate->get_parent(), param->get_parent());
  // No origin means the duplicate is an ordinary object that owns its track, so ending it next
  // must leave the source's keys untouched.
  EXPECT_EQ(duplicate->get_origin(), nullptr);
  duplicate.reset();
  EXPECT_EQ(controller->get_key_count(), 2);  // still alive and whole

  ModulePtr<Param> snapshot(static_cast<Param*>(param->make_snapshot()));
  ASSERT_NE(snapshot, nullptr);
  // The origin marks the snapshot as restore data. It points at the source's own controller, and
  // ending it must not end that controller.
  EXPECT_EQ(snapshot->get_origin(), param);
  EXPECT_EQ(snapshot->get_controller(), controller);
  snapshot.reset();
  EXPECT_EQ(controller->get_key_count(), 2);
  EXPECT_NE(controller->get_key(1), nullptr);
}

TEST(CopyRestore, DuplicateOwnsSnapshotShares) {
  auto* gizmo = reinterpret_cast<GizmoBaseC*>(0x1000);  // never called: only compared
  ModulePtr<IntParamC> int_param(IntParamC::create_new(gizmo, "i", 1, 3, 1, true, 0, 9, 1));
  ModulePtr<FloatParamC> float_param(FloatParamC::create_new(gizmo, "f", 1, 3, 1, true, 0, 9, 1));
  ModulePtr<Vector2ParamC> vector2(
      Vector2ParamC::create_new(gizmo, "v2", Vector2C(), 3, 1, true, Vector2C(), Vector2C(), 1));
  ModulePtr<Vector3ParamC> vector3(
      Vector3ParamC::create_new(gizmo, "v3", Vector3C(), 3, 1, true, Vector3C(), Vector3C(), 1));
  ModulePtr<ColorParamC> color(ColorParamC::create_new(gizmo, "c", ColorC(), 3, 1, true));
  {
    // The braces limit the trace to this type, so a failure further down is not reported under its
    // name.
    SCOPED_TRACE("int");
    check_copy_and_snapshot(int_param.get());
  }
  {
    SCOPED_TRACE("float");
    check_copy_and_snapshot(float_param.get());
  }
  {
    SCOPED_TRACE("vector2");
    check_copy_and_snapshot(vector2.get());
  }
  {
    SCOPED_TRACE("vector3");
    check_copy_and_snapshot(vector3.get());
  }
  {
    SCOPED_TRACE("colour");
    check_copy_and_snapshot(color.get());
  }
}

TEST(CopyRestore, CopyCarriesOwnFieldsAndLabels) {
  ModulePtr<IntParamC> source(IntParamC::create_new(nullptr, "mode", 4, 2, 2, true, 0, 8, 2));
  source->add_label(0, "off");
  source->add_label(4, "on");
  source->set_aux_value(12);
  // create() gives a blank parameter and copy() fills it, so what is checked below was carried
  // over by copy() alone.
  ModulePtr<IntParamC> copy(source->create());
  copy->copy(source.get());
  i32 value = 0;
  copy->get_val(0, &value);
  EXPECT_EQ(value, 4);
  EXPECT_EQ(copy->get_min(), 0);
  EXPECT_EQ(copy->get_max(), 8);
  EXPECT_EQ(copy->get_increment(), 2.0f);
  EXPECT_EQ(copy->get_aux_value(), 12);
  EXPECT_EQ(copy->get_style(), 2);
  EXPECT_EQ(labels_of(copy.get()), (LabelList{{0, "off"}, {4, "on"}}));
  // Deep: changing the source's labels leaves the copy's alone.
  source->add_label(4, "renamed");
  // Labels are sorted by value, so index 1 is the label for 4, the one just renamed in the source.
  EXPECT_STREQ(copy->get_label_name(1), "on");
}

TEST(CopyRestore, RestoreBringsBackTheSnapshotState) {
  ModulePtr<Vector2ParamC> param(Vector2ParamC::create_new(nullptr, "p", Vector2C(1, 2), 0, 0x81,
                                                           true, Vector2C(), Vector2C(), 0.1f));
  // Taken before the edits. Unlike a track, the static value and the name are held by the snapshot
  // itself, so changing the parameter does not change them.
  ModulePtr<Vector2ParamC> snapshot(static_cast<Vector2ParamC*>(param->make_snapshot()));
  param->set_val(0, Vector2C(7, 8));
  param->set_name("moved");
  param->restore(snapshot.get());
  Vector2C value;
  param->get_val(0, value);
  EXPECT_EQ(value, Vector2C(1, 2));
  EXPECT_STREQ(param->get_name(), "p");
}

TEST(CopyRestore, TextCopiesItsText) {
  ModulePtr<TextParamC> source(TextParamC::create_new(nullptr, "t", "caption", 1, 1));
  ModulePtr<TextParamC> duplicate(static_cast<TextParamC*>(source->duplicate()));
  EXPECT_STREQ(duplicate->get_val(0, nullptr, 0), "caption");
  // A text parameter has no track, so there is none to duplicate.
  EXPECT_EQ(duplicate->get_controller(), nullptr);
}

// The file parameter departs from the value types above: a duplicate gets a controller of its own
// but no keys, and a snapshot gets no controller at all. The static file and timing are carried
// over in either case.
TEST(CopyRestore, FileParameterKeepsItsOwnController) {
  StubFile file({7, 1}, SUPERCLASS_IMPORTER);
  ModulePtr<FileParamC> source(
      FileParamC::create_new(nullptr, "file", SuperClassIdC(), ClassIdentifierC(), 0, 8, true));
  source->set_file(0, file.handle());
  source->set_time_offset(0, 25);
  source->set_time_scale(0, 0.5f);
  source->add_flags(PARAM_FLAG_ANIMATED);
  source->set_file(100, file.handle());  // a key on the source's track

  ModulePtr<FileParamC> duplicate(static_cast<FileParamC*>(source->duplicate()));
  // The duplicate's track is empty, as checked below, so this file comes from the static field.
  EXPECT_EQ(duplicate->get_file(0), file.handle());
  ASSERT_NE(duplicate->get_controller(), nullptr);
  EXPECT_NE(duplicate->get_controller(), source->get_controller());
  EXPECT_EQ(duplicate->get_controller()->get_key_count(), 0);
  // With the flag off the timing is read from the static fields, which still hold the values set
  // before animation was turned on.
  duplicate->remove_flags(PARAM_FLAG_ANIMATED);
  EXPECT_EQ(duplicate->get_time_offset(0), 25);
  EXPECT_EQ(duplicate->get_time_scale(0), 0.5f);

  ModulePtr<FileParamC> snapshot(static_cast<FileParamC*>(source->make_snapshot()));
  EXPECT_EQ(snapshot->get_controller(), nullptr);
  EXPECT_EQ(snapshot->get_origin(), source.get());
  // Restoring from the snapshot leaves the source's keys in place.
  source->restore(snapshot.get());
  // The snapshot has no controller, and restoring must not pass that on: the source keeps its
  // track with the key at 100.
  EXPECT_EQ(source->get_controller()->get_key_count(), 1);
  // Values of a snapshot come from its static fields: it has no track to read.
  EXPECT_EQ(snapshot->get_file(100), file.handle());
}

// set_controller does not end the controller it replaces, so whoever calls it has to take charge
// of the old one.
TEST(CopyRestore, SetControllerOnlyReplacesThePointer) {
  ModulePtr<FloatParamC> param(new FloatParamC());
  ControllerC* own = param->get_controller();
  ModulePtr<ControllerC> kept(own);  // the caller takes over the old track
  param->set_controller(ControllerC::create_new(CONTROLLER_FLOAT));
  EXPECT_NE(param->get_controller(), own);
  // Using the old track after the replacement shows that it is still alive.
  own->add_key(3);
  EXPECT_EQ(kept->get_key_count(), 1);
}

}  // namespace
