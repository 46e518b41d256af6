// ParamListGizmoC: its list, the notification path from a parameter through its gizmo
// to the effect, copy and restore, and its stored record.
#include "animation/gizmos/param_list_gizmo.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "animation/keys/controller.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/params/text_param.h"
#include "animation/params/vector2_param.h"
#include "animation/params/vector3_param.h"
#include "tests/animation/gizmos/test_effect.h"
#include "tests/animation/params/param_test_support.h"

namespace {

// One parameter of every type, with ids 10 to 16.
void add_every_type(ParamListGizmoC* g) {
  // The gizmo is passed to each parameter as its parent, which is where changes are reported, and
  // also takes it into its own list through add_parameter. The order of the calls matters:
  // RecordLayout expects the stored type numbers to run from 1 to 7 in list order.
  g->add_parameter(IntParamC::create_new(g, "Int", 0, 10, 1, true, 0, 0, 1));
  g->add_parameter(FloatParamC::create_new(g, "Float", 0, 11, 1, true, 0, 0, 0.1f));
  g->add_parameter(
      Vector2ParamC::create_new(g, "Pos", Vector2C(), 12, 0x81, true, Vector2C(), Vector2C(), 1));
  g->add_parameter(
      Vector3ParamC::create_new(g, "Axis", Vector3C(), 13, 1, true, Vector3C(), Vector3C(), 1));
  g->add_parameter(ColorParamC::create_new(g, "Colour", ColorC(), 14, 16, true));
  g->add_parameter(TextParamC::create_new(g, "Text", "", 15, 1));
  g->add_parameter(FileParamC::create_new(g, "File", {}, {}, 16, 8, true));
}

// A gizmo numbered 5 inside the test effect, holding one parameter of every type.
class GizmoWithEveryType : public ::testing::Test {
 protected:
  void SetUp() override {
    // The effect already owns a gizmo with id 0. This one merely has the effect as its parent, so
    // a notification carrying 5 must have come through here.
    gizmo.reset(ParamListGizmoC::create_new(effect.get(), "Attributes", 5));
    add_every_type(gizmo.get());
  }

  template <typename T>
  T* param(i32 id) {
    // Null when no parameter has the id or when it is of another type. The tests use the result
    // unchecked, so T and the id have to agree with add_every_type.
    return dynamic_cast<T*>(gizmo->find_parameter(id));
  }

  // Declared before the gizmo and so destroyed after it, which keeps the gizmo's parent pointer
  // valid for as long as the gizmo exists.
  ModulePtr<TestEffectC> effect{new TestEffectC()};
  ModulePtr<ParamListGizmoC> gizmo;
};

TEST_F(GizmoWithEveryType, EveryChangeReachesTheEffectWithItsIds) {
  StubFile file({1, 1}, SUPERCLASS_IMPORTER);
  struct Case {
    const char* what;
    std::function<u32()> change;
    Notification expected;
  };
  // The integer setter takes its value by address, so the value needs a variable that still exists
  // when the lambda runs.
  const i32 seven = 7;
  // Each case uses its own time, so a notification from one cannot pass for that of another. The
  // float case takes -20 to show that a negative time arrives unchanged. The file parameter has
  // three setters, and all of them report under id 16.
  const Case cases[] = {
      {"int", [&] { return param<IntParamC>(10)->set_val(100, &seven); }, {5, 10, 100}},
      {"float", [&] { return param<FloatParamC>(11)->set_val(-20, 1.5f); }, {5, 11, -20}},
      {"vector2", [&] { return param<Vector2ParamC>(12)->set_val(3, Vector2C(1, 1)); }, {5, 12, 3}},
      {"vector3",
       [&] { return param<Vector3ParamC>(13)->set_val(4, Vector3C(1, 1, 1)); },
       {5, 13, 4}},
      {"colour",
       [&] { return param<ColorParamC>(14)->set_val(5, ColorC(1, 1, 1, 1)); },
       {5, 14, 5}},
      {"text", [&] { return param<TextParamC>(15)->set_val(6, "words"); }, {5, 15, 6}},
      {"file", [&] { return param<FileParamC>(16)->set_file(7, file.handle()); }, {5, 16, 7}},
      {"time offset", [&] { return param<FileParamC>(16)->set_time_offset(8, 3); }, {5, 16, 8}},
      {"time scale", [&] { return param<FileParamC>(16)->set_time_scale(9, 2.0f); }, {5, 16, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The effect answers 1000 plus the number of notifications it holds. Emptying the journal
    // makes each case the first one again; without this the second case would get 1002.
    effect->notifications.clear();
    const u32 result = c.change();
    // Stops the test on a wrong count, because the next line reads element 0.
    ASSERT_EQ(effect->notifications.size(), 1u);
    EXPECT_EQ(effect->notifications[0], c.expected);
    EXPECT_EQ(result, 1001u);  // the effect's answer comes back to the caller
  }
}

TEST_F(GizmoWithEveryType, AnimatedChangeNotifiesOnce) {
  FloatParamC* f = param<FloatParamC>(11);
  f->add_flags(PARAM_FLAG_ANIMATED);
  f->set_val(30, 2.0f);
  // Comparing with a one-element vector checks the count together with the ids and the time.
  EXPECT_EQ(effect->notifications, (std::vector<Notification>{{5, 11, 30}}));
}

TEST(ParamListGizmo, WithoutParentsNothingIsNotified) {
  ModulePtr<ParamListGizmoC> gizmo(ParamListGizmoC::create_new(nullptr, "Loose", 2));
  FloatParamC* f = FloatParamC::create_new(gizmo.get(), "f", 0, 1, 1, true, 0, 0, 1);
  gizmo->add_parameter(f);
  // Without a parent the gizmo is the end of the path and answers 0, and the parameter's setter
  // gives 0 as well.
  EXPECT_EQ(gizmo->update_notify(1, 10), 0u);
  EXPECT_EQ(f->set_val(10, 3.0f), 0u);
  // Here even the gizmo is absent. No list owns this parameter, so the test has to release it.
  ModulePtr<FloatParamC> orphan(FloatParamC::create_new(nullptr, "f", 0, 1, 1, true, 0, 0, 1));
  EXPECT_EQ(orphan->set_val(10, 3.0f), 0u);
}

TEST(ParamListGizmo, ListOperations) {
  ModulePtr<ParamListGizmoC> gizmo(ParamListGizmoC::create_new(nullptr, "List", 0));
  EXPECT_EQ(gizmo->get_flags(), GIZMO_DEFAULT_FLAGS);
  gizmo->add_parameter(new IntParamC());
  // The id is set after the parameter has joined the list, so a lookup has to go by the current
  // ids, not by those at the time of adding.
  gizmo->get_parameter(0)->set_id(3);
  // Null is ignored and takes no place: the next parameter lands at index 1 and the count ends at
  // 2.
  gizmo->add_parameter(nullptr);
  gizmo->add_parameter(new FloatParamC());
  gizmo->get_parameter(1)->set_id(3);
  EXPECT_EQ(gizmo->get_parameter_count(), 2);
  EXPECT_EQ(gizmo->find_parameter(3), gizmo->get_parameter(0));  // the first with the id
  EXPECT_EQ(gizmo->find_parameter(4), nullptr);
  EXPECT_EQ(gizmo->get_parameter(2), nullptr);
  EXPECT_EQ(gizmo->get_parameter(-1), nullptr);

  gizmo->remove_parameter(5);
  gizmo->remove_parameter(-1);
  EXPECT_EQ(gizmo->get_parameter_count(), 2);
  // A removed parameter is the caller's to release.
  ModulePtr<ParameterBaseC> removed(gizmo->get_parameter(0));
  // The pointer is taken before this call because the list closes up: the float moves from index 1
  // to 0, and the integer can no longer be reached through the gizmo.
  gizmo->remove_parameter(0);
  EXPECT_EQ(gizmo->get_parameter_count(), 1);
  EXPECT_EQ(gizmo->get_parameter(0)->get_type(), PARAM_TYPE_FLOAT);
}

TEST_F(GizmoWithEveryType, DuplicateOwnsCopiesThatReportToIt) {
  // Differs from the default of 0, so reading 4 from the duplicate proves that the value was
  // copied too.
  param<FloatParamC>(11)->set_val(0, 4.0f);
  gizmo->set_flags(0x41);
  ModulePtr<ParamListGizmoC> duplicate(static_cast<ParamListGizmoC*>(gizmo->duplicate()));
  ASSERT_EQ(duplicate->get_parameter_count(), 7);
  EXPECT_STREQ(duplicate->get_name(), "Attributes");
  EXPECT_EQ(duplicate->get_id(), 5);
  EXPECT_EQ(duplicate->get_flags(), 0x41u);
  EXPECT_EQ(duplicate->get_parent(), nullptr);  // copy keeps the receiver's own parent
  for (i32 i = 0; i < 7; ++i) {
    // Each copy must be a new object with the duplicate as its parent. One that kept the old
    // parent would report to the original gizmo, which is destroyed further down.
    EXPECT_NE(duplicate->get_parameter(i), gizmo->get_parameter(i));
    EXPECT_EQ(duplicate->get_parameter(i)->get_parent(), duplicate.get());
  }
  float value = 0;
  static_cast<FloatParamC*>(duplicate->find_parameter(11))->get_val(0, value);
  EXPECT_EQ(value, 4.0f);

  // Once the original is gone, the duplicate's parameters still work and notify
  // nothing that no longer exists.
  gizmo.reset();
  EXPECT_EQ(static_cast<FloatParamC*>(duplicate->find_parameter(11))->set_val(0, 1.0f), 0u);

  // Copy onto a gizmo that already has parameters replaces them.
  ModulePtr<ParamListGizmoC> other(ParamListGizmoC::create_new(nullptr, "Other", 1));
  // With one parameter there beforehand, appending instead of replacing would give 8.
  other->add_parameter(new IntParamC());
  other->copy(duplicate.get());
  EXPECT_EQ(other->get_parameter_count(), 7);
}

TEST_F(GizmoWithEveryType, SnapshotSharesAndRestoreTakesTheParent) {
  ModulePtr<ParamListGizmoC> snapshot(static_cast<ParamListGizmoC*>(gizmo->make_snapshot()));
  ASSERT_EQ(snapshot->get_parameter_count(), 7);
  // A snapshot holds the very same parameter objects and takes over the parent, whereas a
  // duplicate has its own parameters and no parent here.
  EXPECT_EQ(snapshot->get_parameter(2), gizmo->get_parameter(2));
  EXPECT_EQ(snapshot->get_parent(), effect.get());
  // Destroying the snapshot may only give up its share. If it freed the parameters, the gizmo's
  // list would be left with dangling pointers.
  snapshot.reset();
  // The parameters survived the snapshot.
  EXPECT_EQ(param<Vector2ParamC>(12)->get_type(), PARAM_TYPE_VECTOR2);
  // The journal was empty until now, so 1001 shows that the change still travels all the way to
  // the effect.
  EXPECT_EQ(param<Vector2ParamC>(12)->set_val(1, Vector2C()), 1001u);
}

TEST_F(GizmoWithEveryType, RecordLayout) {
  const Bytes bytes = save_bytes(gizmo.get());
  const auto chunks = list_chunks(bytes);
  // A parameter's chunk id is 0x2000 plus its own id, not its place in the list: id 10 gives
  // 0x200A and id 16 gives 0x2010.
  EXPECT_EQ(chunk_ids(chunks),
            (std::vector<u32>{0x1000, 0x200A, 0x200B, 0x200C, 0x200D, 0x200E, 0x200F, 0x2010}));
  // The base record: name, flags.
  EXPECT_EQ(bytes[chunks[0].data_offset], 10);
  // The text is stored without a terminating zero, so the flags start right after the 2 length
  // bytes and the 10 characters of the name.
  EXPECT_EQ(read_u32_at(bytes, chunks[0].data_offset + 2 + 10), GIZMO_DEFAULT_FLAGS);
  for (std::size_t i = 1; i < chunks.size(); ++i) {
    EXPECT_EQ(chunks[i].version, 1u);
    EXPECT_EQ(read_u32_at(bytes, chunks[i].data_offset), i);  // type numbers 1 to 7
  }
}

TEST_F(GizmoWithEveryType, RoundTrip) {
  param<IntParamC>(10)->add_label(2, "two");
  param<ColorParamC>(14)->set_val(0, ColorC(0.5f, 0.25f, 1, 1));
  param<TextParamC>(15)->set_val(0, "caption");
  // The flag has to be set before the two values, so that they are kept separately at times 10 and
  // 20.
  param<Vector3ParamC>(13)->add_flags(PARAM_FLAG_ANIMATED);
  param<Vector3ParamC>(13)->set_val(10, Vector3C(1, 2, 3));
  param<Vector3ParamC>(13)->set_val(20, Vector3C(3, 2, 1));
  const Bytes bytes = save_bytes(gizmo.get());

  // What the effect's constructor would build: the same parameters, at their defaults.
  ModulePtr<ParamListGizmoC> loaded(ParamListGizmoC::create_new(effect.get(), "", 5));
  // A stored record is matched to a parameter already in the list, so the list has to be built
  // before loading.
  add_every_type(loaded.get());
  ParamListGizmoC* target = loaded.get();
  LoadRun run(target, bytes);
  // CHUNK_END says no more than that the data was used up, so it counts as success too.
  EXPECT_TRUE(run.result == CHUNK_OK || run.result == CHUNK_END) << run.errors();
  EXPECT_STREQ(target->get_name(), "Attributes");
  EXPECT_EQ(save_bytes(target), bytes);
  Vector3C value;
  // Time 15 is halfway between 10 and 20, so the components are (1+3)/2, (2+2)/2 and (3+1)/2, each
  // of them 2.
  static_cast<Vector3ParamC*>(target->find_parameter(13))->get_val(15, value);
  EXPECT_EQ(value, Vector3C(2, 2, 2));
}

TEST(ParamListGizmoRecord, ChunkOfAnotherTypeLeavesDefaults) {
  RecordBuilder record;
  record.begin(0x1000).text("G").u32s({0x40}).end();
  // This chunk stays open while the value record is written inside it; the later end() on its own
  // closes it.
  record.begin(0x2000).u32s({PARAM_TYPE_FLOAT});
  record.begin(0x3000).floats({2.5f, 0.1f, 0, 0}).end();
  record.end();
  record.begin(0x2001).u32s({PARAM_TYPE_INT});  // parameter 1 is a float
  record.begin(0x2000).u32s({9, 1, 0, 0}).end();
  record.end();
  record.begin(0x2002).u32s({PARAM_TYPE_FLOAT}).end();  // no parameter 2
  record.begin(0x0500).u32s({1}).end();                 // unknown, below the parameters

  ModulePtr<ParamListGizmoC> gizmo(ParamListGizmoC::create_new(nullptr, "", 0));
  gizmo->add_parameter(FloatParamC::create_new(gizmo.get(), "a", 0, 0, 1, true, 0, 0, 0.1f));
  // The default is not 0, so finding 0.75 afterwards means the mismatched record left the
  // parameter alone and did not clear it.
  gizmo->add_parameter(FloatParamC::create_new(gizmo.get(), "b", 0.75f, 1, 1, true, 0, 0, 0.1f));
  LoadRun run(gizmo.get(), record.bytes);
  EXPECT_TRUE(run.result == CHUNK_OK || run.result == CHUNK_END);
  float value = 0;
  static_cast<FloatParamC*>(gizmo->get_parameter(0))->get_val(0, value);
  EXPECT_EQ(value, 2.5f);
  static_cast<FloatParamC*>(gizmo->get_parameter(1))->get_val(0, value);
  EXPECT_EQ(value, 0.75f);
  EXPECT_STREQ(gizmo->get_name(), "G");
}

TEST(ParamListGizmoRecord, LongNameIsCut) {
  const std::string name(300, 'g');
  ModulePtr<ParamListGizmoC> gizmo(ParamListGizmoC::create_new(nullptr, name.c_str(), 0));
  const Bytes bytes = save_bytes(gizmo.get());
  ModulePtr<ParamListGizmoC> loaded(new ParamListGizmoC());
  LoadRun run(loaded.get(), bytes);
  EXPECT_TRUE(run.result == CHUNK_OK || run.result == CHUNK_END);
  // A long name is cut, not rejected: loading succeeds and the first 255 of the 300 characters
  // come back.
  EXPECT_EQ(std::string(loaded->get_name()), name.substr(0, 255));
}

TEST(ParamListGizmoRecord, DamagedRecords) {
  struct Case {
    const char* what;
    std::function<void(RecordBuilder&)> build;
  };
  const Case cases[] = {
      {"type number cut short",
       [](RecordBuilder& r) {
         // Two bytes where the type number takes four.
         r.begin(0x2000).u8s({2, 0}).end();
       }},
      {"name longer than any stored name",
       [](RecordBuilder& r) { r.begin(0x1000).text(std::string(1000, 'x')).u32s({0}).end(); }},
      {"the same parameter twice",
       [](RecordBuilder& r) {
         // Each record is well formed by itself; the repetition is what makes the load fail.
         for (int i = 0; i < 2; ++i) {
           r.begin(0x2000).u32s({PARAM_TYPE_FLOAT});
           r.begin(0x3000).floats({1, 1, 0, 0}).end();
           r.end();
         }
       }},
      {"parameter record damaged inside",
       [](RecordBuilder& r) {
         r.begin(0x2000).u32s({PARAM_TYPE_FLOAT});
         r.begin(0x1000).u32s({0x180, 60});
         // A three-channel controller header inside the record of a float parameter. The failure
         // arises two levels down and has to come up through the parameter into the gizmo's
         // result.
         r.begin(0x1000).u8s({3, CONTROLLER_VECTOR3, 1, 1}).end();
         r.end();
         r.end();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordBuilder record;
    c.build(record);
    ModulePtr<ParamListGizmoC> gizmo(ParamListGizmoC::create_new(nullptr, "", 0));
    gizmo->add_parameter(FloatParamC::create_new(gizmo.get(), "a", 0, 0, 1, true, 0, 0, 0.1f));
    LoadRun run(gizmo.get(), record.bytes);
    // Both values are excluded because the tests above accept either one as success.
    EXPECT_NE(run.result, CHUNK_OK);
    EXPECT_NE(run.result, CHUNK_END);
  }
}

}  // namespace
