// The "Scene Effect" on a recording device: its gizmos and parameters, the rectangle,
// hit_test, how the viewport is remapped for the nested scene and given back, the
// nested time, and the depth at which a scene that shows itself stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "animation/device/device_list.h"
#include "animation/gizmos/param_list_gizmo.h"
#include "animation/params/file_param.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "animation/time/time_base.h"
#include "scenes/nesting/nesting_guard.h"
#include "tests/scenes/fake_device.h"
#include "tests/support/scene_test_support.h"

namespace {

using namespace scenes_test;

// Needs no device, since gizmos, parameters and defaults exist from construction on. Gizmo lookup
// accepts 0 and 1 and answers null on both sides of that range.
TEST(SceneEffectParameters, TwoGizmosWithTheirParameters) {
  ModulePtr<SceneEffectC> effect(new SceneEffectC(nested_scenes()));
  ASSERT_EQ(effect->get_gizmo_count(), 2);
  EXPECT_EQ(effect->get_gizmo(2), nullptr);
  EXPECT_EQ(effect->get_gizmo(-1), nullptr);
  EXPECT_STREQ(effect->get_gizmo(0)->get_name(), "Transform");
  EXPECT_STREQ(effect->get_gizmo(1)->get_name(), "Attributes");
  EXPECT_EQ(effect->get_gizmo(1)->get_id(), 1);

  // The gizmo and index fields say where a parameter is looked up, the others what it must report.
  // Ids are counted per gizmo: "Position" and "Scene" both have id 0, so an id alone does not
  // identify a parameter.
  struct Expected {
    int gizmo;
    int index;
    const char* name;
    i32 type;
    i32 id;
    i32 style;
  };
  const Expected expected[] = {
      {0, 0, "Position", PARAM_TYPE_VECTOR2, 0, 0x81},
      {0, 1, "Scale", PARAM_TYPE_VECTOR2, 1, 0x21},
      {1, 0, "Scene", PARAM_TYPE_FILE, 0, 8},
      {1, 1, "Clear Layout", PARAM_TYPE_INT, 1, 2},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.name);
    ParameterBaseC* param = effect->get_gizmo(e.gizmo)->get_parameter(e.index);
    // Leaves the test on a null parameter, because the lines below dereference it.
    ASSERT_NE(param, nullptr);
    EXPECT_STREQ(param->get_name(), e.name);
    EXPECT_EQ(param->get_type(), e.type);
    EXPECT_EQ(param->get_id(), e.id);
    EXPECT_EQ(param->get_style(), e.style);
    // Tests a single bit, so a parameter may carry further flags without failing here.
    EXPECT_NE(param->get_flags() & PARAM_FLAG_ANIMATABLE, 0u);
  }
  EXPECT_EQ(effect->get_gizmo(0)->get_parameter_count(), 2);
  EXPECT_EQ(effect->get_gizmo(1)->get_parameter_count(), 2);

  Vector2C value;
  // With these defaults the nested scene is centred on the origin at its own size.
  effect->position_param()->get_val(0, value);
  EXPECT_EQ(value, Vector2C(0, 0));
  effect->scale_param()->get_val(0, value);
  EXPECT_EQ(value, Vector2C(1, 1));
  EXPECT_FLOAT_EQ(effect->position_param()->get_increment(), 0.1f);
  EXPECT_FLOAT_EQ(effect->scale_param()->get_increment(), 0.01f);
  IntParamC* clear = effect->clear_param();
  i32 on = 0;
  clear->get_val(0, &on);
  EXPECT_EQ(on, 1);
  EXPECT_EQ(clear->get_min(), 0);
  EXPECT_EQ(clear->get_max(), 1);
  ASSERT_EQ(clear->get_label_count(), 2);
  EXPECT_EQ(clear->get_label_value(0), 0);
  EXPECT_STREQ(clear->get_label_name(0), "Off");
  EXPECT_STREQ(clear->get_label_name(1), "On");

  EXPECT_EQ(effect->get_default_param(DEFAULT_PARAM_POSITION), effect->position_param());
  EXPECT_EQ(effect->get_default_param(DEFAULT_PARAM_SCALE), effect->scale_param());
  // A number that stands for neither of the two kinds gives null, not one of the parameters.
  EXPECT_EQ(effect->get_default_param(2), nullptr);
}

// There are two ways to take over another effect's content. create() followed by copy() gives the
// new effect gizmos of its own; create(source) followed by restore() makes it point at the gizmos
// of the source.
TEST(SceneEffectParameters, CopyDuplicatesTheGizmosAndRestoreSharesThem) {
  ModulePtr<SceneEffectC> source(new SceneEffectC(nested_scenes()));
  source->position_param()->set_val(0, Vector2C(5, 6));
  ModulePtr<SceneEffectC> copy(source->create());
  copy->copy(source.get());
  Vector2C value;
  copy->position_param()->get_val(0, value);
  EXPECT_EQ(value, Vector2C(5, 6));
  // Equal values alone could also come from sharing, so the pointers are compared too.
  EXPECT_NE(copy->get_gizmo(0), source->get_gizmo(0));

  ModulePtr<SceneEffectC> snapshot(source->create(source.get()));
  // An instance made this way has no gizmos until restore() runs, so its parameters cannot be used
  // before that.
  EXPECT_EQ(snapshot->get_gizmo(0), nullptr);
  snapshot->restore(source.get());
  EXPECT_EQ(snapshot->get_gizmo(0), source->get_gizmo(0));
  snapshot.reset();  // shares, releases nothing
  // Reads through the source after the snapshot is gone. Had the snapshot released the shared
  // gizmos, this would touch freed memory.
  source->position_param()->get_val(0, value);
  EXPECT_EQ(value, Vector2C(5, 6));
}

// Gives each test one recording device whose layout and reference layout are both 640 x 480, an
// empty outer scene and a file list for nested scenes. Tests either call eval_state on a single
// effect or put effects into the outer scene and call evaluate().
class SceneEffectOnDevice : public ::testing::Test {
 protected:
  SceneEffectOnDevice() : files_(FileListC::create_new()), device_(new FakeDeviceC(&journal_)) {
    devices_.add_device(device_);
    device_->viewport()->set_layout(kLayout);
    device_->viewport()->set_reference_layout(kLayout);
    outer_ = SceneC::create_new();
    // The list of probe calls is shared by the tests, so entries of an earlier test have to go
    // first.
    probe_calls.clear();
    // Comes after the viewport set-up, so that nothing recorded there shows up in a test's
    // expected calls.
    journal_.calls.clear();
  }
  // The body of a destructor runs before the members are destroyed, so the outer scene lets go of
  // its effects while the files they show still exist.
  ~SceneEffectOnDevice() override { outer_->release(); }

  void evaluate(i32 time) { outer_->evaluate(time, &devices_, &time_); }

  const Box2C kLayout{Vector2C(0, 0), Vector2C(640, 480)};
  // Declared before the device list and therefore destroyed after it: the device holds the address
  // of this journal.
  DeviceJournal journal_;
  DeviceListC devices_;
  ModulePtr<FileListC> files_;
  FakeDeviceC* device_;  // owned by devices_
  SceneC* outer_;
  TimeBaseC time_{120, 4, 2};
};

// Each corner is the position plus the scaled half size, in the order (-,-), (+,-), (+,+), (-,+)
// before scaling. For the first case x is 320 -/+ 320 x 0.5, so 160 and 480. A negative scale
// swaps the corners, as corner 0 at 320 + 320 = 640 shows, but the bounding box stays ordered from
// minimum to maximum.
TEST_F(SceneEffectOnDevice, TheRectangleIsTheNestedLayoutScaledAroundThePosition) {
  struct Case {
    const char* what;
    Vector2C position;
    Vector2C scale;
    bool with_scene;
    Vector2C corners[4];
    Box2C bbox;
  };
  const Case cases[] = {
      {"half size in the middle", {320, 240}, {0.5f, 0.5f}, true,
       {{160, 120}, {480, 120}, {480, 360}, {160, 360}}, {{160, 120}, {480, 360}}},
      {"mirrored: the box is still ordered", {320, 240}, {-1, 1}, true,
       {{640, 0}, {0, 0}, {0, 480}, {640, 480}}, {{0, 0}, {640, 480}}},
      {"mirrored in y", {0, 0}, {1, -2}, true,
       {{-320, 480}, {320, 480}, {320, -480}, {-320, -480}}, {{-320, -480}, {320, 480}}},
      {"no scene: 50 x 50", {10, 20}, {2, 1}, false,
       {{-40, -5}, {60, -5}, {60, 45}, {-40, 45}}, {{-40, -5}, {60, 45}}},
  };
  FileHandleC* nested = add_scene_file(files_.get(), 640, 480);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a file the size is 50 x 50: x is 10 -/+ 25 x 2, so -40 and 60, and y is 20 -/+ 25.
    ModulePtr<SceneEffectC> effect(
        new_scene_effect(c.with_scene ? nested : nullptr, c.position, c.scale));
    effect->eval_state(0, &devices_, &time_);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(effect->get_corner(i), c.corners[i]) << i;
    }
    EXPECT_EQ(effect->get_bbox(), c.bbox);
    // Scales first and translates second. In the first case (2, 4) becomes (1, 2) and then (321,
    // 242); the other order would scale the position as well.
    EXPECT_EQ(effect->get_transform_matrix().transform_point(Vector2C(2, 4)),
              Vector2C(2 * c.scale.x + c.position.x, 4 * c.scale.y + c.position.y));
  }
}

// The helper's default effect stands at (320, 240) with scale 0.5, so the rectangle is (160,
// 120)-(480, 360). The edge cases fix which side is half open: x = 160 counts as inside, x = 480
// does not.
TEST_F(SceneEffectOnDevice, HitTestByTheEvenOddRule) {
  ModulePtr<SceneEffectC> effect(new_scene_effect(add_scene_file(files_.get(), 640, 480)));
  EXPECT_FALSE(effect->hit_test(Vector2C(0, 0)));  // no rectangle before eval_state
  effect->eval_state(0, &devices_, &time_);
  struct Case {
    Vector2C point;
    bool inside;
  };
  const Case cases[] = {
      {{320, 240}, true},  {{161, 121}, true},  {{479, 359}, true},
      {{159, 240}, false}, {{481, 240}, false}, {{320, 119}, false},
      {{320, 361}, false}, {{0, 0}, false},     {{700, 240}, false},
      {{160, 240}, true},   // on the left edge: the crossing is at x = 160, not left of it
      {{480, 240}, false},  // on the right edge
      {{320, 360}, false},  // on the top edge: y ranges are half open
  };
  for (const Case& c : cases) {
    EXPECT_EQ(effect->hit_test(c.point), c.inside) << c.point.x << ", " << c.point.y;
  }
}

// The nested scene is drawn by changing the viewport, not the scene. An outer x becomes (x - left
// edge) / scale: with the left edge at 160 and scale 0.5, the layout's -80 and 720 become -480 and
// 1120.
TEST_F(SceneEffectOnDevice, TheViewportShowsTheOuterLayoutInNestedUnitsAndIsGivenBack) {
  const Box2C letterboxed(Vector2C(-80, 0), Vector2C(720, 480));
  // Wider than the reference layout, so the two cannot be confused. For the effect at x = 600 the
  // left edge is 440 and the clip is at 640, giving (640 - 440) / 0.5 = 400; clipping at 720 would
  // give 560.
  device_->viewport()->set_layout(letterboxed);
  FileHandleC* nested = add_scene_file(files_.get(), 640, 480, 0, 0, 1);
  add_layer(scene_of(nested), {new_probe("inside")});
  struct Case {
    const char* what;
    Vector2C position;
    std::int32_t clear;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"inside the layout", {320, 240}, 1,
       {"window reference (0, 0)-(640, 480)", "window layout (-480, -240)-(1120, 720)",
        "begin_gui", "fill (0, 0)-(640, 480) 255", "end_gui",
        "window reference (0, 0)-(640, 480)", "window layout (-80, 0)-(720, 480)"}},
      {"past the right edge: clipped to the outer layout", {600, 240}, 1,
       {"window reference (0, 0)-(400, 480)", "window layout (-1040, -240)-(560, 720)",
        "begin_gui", "fill (0, 0)-(400, 480) 255", "end_gui",
        "window reference (0, 0)-(640, 480)", "window layout (-80, 0)-(720, 480)"}},
      {"without clearing", {320, 240}, 0,
       {"window reference (0, 0)-(640, 480)", "window layout (-480, -240)-(1120, 720)",
        "window reference (0, 0)-(640, 480)", "window layout (-80, 0)-(720, 480)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    journal_.calls.clear();
    probe_calls.clear();
    ModulePtr<SceneEffectC> effect(new_scene_effect(nested, c.position, {0.5f, 0.5f}, c.clear));
    effect->eval_state(0, &devices_, &time_);
    // Compares the whole list, so the order counts too: reference before layout, clearing after
    // both, and the old values put back at the end.
    EXPECT_EQ(journal_.calls, c.calls);
    EXPECT_EQ(probe_calls, std::vector<std::string>{"inside@0"});
  }
}

// Walks through devices that offer less and less. Without a GUI only the clearing is lost; without
// a viewport, a device or a device list the nested scene is not drawn.
TEST_F(SceneEffectOnDevice, MissingInterfacesDrawLessButKeepTheRectangle) {
  FileHandleC* nested = add_scene_file(files_.get(), 640, 480);
  add_layer(scene_of(nested), {new_probe("inside")});
  ModulePtr<SceneEffectC> effect(new_scene_effect(nested));

  device_->with_gui = false;  // nothing to clear with: the scene is still drawn
  effect->eval_state(0, &devices_, &time_);
  EXPECT_EQ(probe_calls, std::vector<std::string>{"inside@0"});
  EXPECT_EQ(std::count(journal_.calls.begin(), journal_.calls.end(), "begin_gui"), 0);

  probe_calls.clear();
  device_->with_viewport = false;
  // Moves the effect so that the box checked below cannot be left over from the first evaluation:
  // x is 100 -/+ 160 and y is 100 -/+ 120.
  effect->position_param()->set_val(0, Vector2C(100, 100));
  effect->eval_state(0, &devices_, &time_);
  DeviceListC no_devices;
  effect->eval_state(0, &no_devices, &time_);
  effect->eval_state(0, nullptr, &time_);
  EXPECT_TRUE(probe_calls.empty());
  EXPECT_EQ(effect->get_bbox(), Box2C(Vector2C(-60, -20), Vector2C(260, 220)));

  // A rectangle without area shows nothing and divides nothing by zero.
  device_->with_viewport = true;
  // Zero width is enough to skip the effect although the height is not zero. The journal stays
  // empty because the viewport is not even remapped.
  effect->scale_param()->set_val(0, Vector2C(0, 0.5f));
  journal_.calls.clear();
  effect->eval_state(0, &devices_, &time_);
  EXPECT_TRUE(probe_calls.empty());
  EXPECT_TRUE(journal_.calls.empty());
}

// Follows time through three levels. The outer layer starts at 1000, so 1500 becomes 500, and the
// offset of 100 makes it 600 in the nested scene.
TEST_F(SceneEffectOnDevice, TheNestedSceneRunsAtTheParametersTime) {
  FileHandleC* nested = add_scene_file(files_.get(), 640, 480);
  FileHandleC* deeper = add_scene_file(files_.get(), 64, 64);
  SceneEffectC* inner = new_scene_effect(deeper, {32, 32}, {1, 1});
  // Applied on top of the nested time: 600 + 50 = 650 for the deeper scene.
  inner->scene_param()->set_time_offset(0, 50);
  add_layer(scene_of(nested), {new_probe("nested"), inner});
  // Both starts are subtracted, the layer's 20 and the probe's 30: 600 - 20 - 30 = 550.
  add_layer(scene_of(nested), {new_probe("late", 30)}, 20);
  add_layer(scene_of(deeper), {new_probe("deeper")});
  SceneEffectC* outer = new_scene_effect(nested);
  outer->scene_param()->set_time_offset(0, 100);
  add_layer(outer_, {outer}, 1000);

  evaluate(1500);  // the effect's own time is 500
  // Layers of the nested scene from the last to the first, each effect of a layer
  // from the last to the first; a Scene Effect one level deeper works the same way.
  EXPECT_EQ(probe_calls,
            (std::vector<std::string>{"late@550", "deeper@650", "nested@600"}));

  probe_calls.clear();
  // The scale applies after the offset. Scaling first would give 500 x 2 + 100 = 1100 instead of
  // 1200.
  outer->scene_param()->set_time_scale(0, 2.0f);
  evaluate(1500);  // trunc((500 + 100) x 2)
  EXPECT_EQ(probe_calls,
            (std::vector<std::string>{"late@1150", "deeper@1250", "nested@1200"}));
}

// The probe runs once per level entered, so the number of calls is the depth reached.
TEST_F(SceneEffectOnDevice, ASceneThatShowsItselfStopsAtTheDepthLimit) {
  FileHandleC* loop = add_scene_file(files_.get(), 640, 480);
  add_layer(scene_of(loop), {new_probe("level"), new_scene_effect(loop)});
  add_layer(outer_, {new_scene_effect(loop)});
  evaluate(0);
  EXPECT_EQ(probe_calls.size(), static_cast<std::size_t>(NestingGuardC::kMaxDepth));
  // Each level entered has to be left again. The counter belongs to the helpers' shared owner, so
  // a leftover would shorten later frames and later tests.
  EXPECT_EQ(nested_scenes().get_nesting().get_depth(), 0);
  // The next frame gets the same depth again.
  probe_calls.clear();
  evaluate(0);
  EXPECT_EQ(probe_calls.size(), static_cast<std::size_t>(NestingGuardC::kMaxDepth));
}

// A check for a scene that directly contains itself would miss this loop; counting levels catches
// it. Odd levels show a and even ones b.
TEST_F(SceneEffectOnDevice, TwoScenesShowingEachOtherStopToo) {
  FileHandleC* a = add_scene_file(files_.get(), 640, 480);
  FileHandleC* b = add_scene_file(files_.get(), 320, 240);
  add_layer(scene_of(a), {new_probe("a"), new_scene_effect(b)});
  add_layer(scene_of(b), {new_probe("b"), new_scene_effect(a)});
  add_layer(outer_, {new_scene_effect(a)});
  evaluate(0);
  // Must stop the test on a mismatch, since front() and back() need a list that is not empty.
  ASSERT_EQ(probe_calls.size(), static_cast<std::size_t>(NestingGuardC::kMaxDepth));
  // The deepest level draws first: the sixteenth shows b, the first a.
  EXPECT_EQ(probe_calls.front(), "b@0");
  EXPECT_EQ(probe_calls.back(), "a@0");
}

TEST_F(SceneEffectOnDevice, EachOwnerCountsItsOwnNesting) {
  // Another owner's scene that shows itself, drawn while the helpers' owner is as
  // deep as it may go: that depth is none of the other owner's business.
  NestedScenesC other;
  FileHandleC* loop = add_scene_file(files_.get(), 640, 480);
  add_layer(scene_of(loop), {new_probe("level"), new_scene_effect(loop, {320, 240}, {0.5f, 0.5f},
                                                                   1, other)});
  add_layer(outer_, {new_scene_effect(loop, {320, 240}, {0.5f, 0.5f}, 1, other)});
  // Held by pointer so that the guards outlive the loop; a plain local guard would leave its level
  // at the end of each pass.
  std::vector<std::unique_ptr<NestingGuardC>> open;
  for (std::int32_t i = 0; i < NestingGuardC::kMaxDepth; ++i) {
    open.push_back(std::make_unique<NestingGuardC>(nested_scenes().get_nesting()));
  }
  // One guard too many is refused. It is a temporary that ends with this statement, and the depth
  // checked further down shows that it took nothing off the count.
  ASSERT_FALSE(NestingGuardC(nested_scenes().get_nesting()).entered());

  evaluate(0);
  EXPECT_EQ(probe_calls.size(), static_cast<std::size_t>(NestingGuardC::kMaxDepth));
  EXPECT_EQ(other.get_nesting().get_depth(), 0);
  EXPECT_EQ(nested_scenes().get_nesting().get_depth(), NestingGuardC::kMaxDepth);
  open.clear();
  EXPECT_EQ(nested_scenes().get_nesting().get_depth(), 0);
}

// The depth limit alone does not help when a level branches, so a second limit counts the nested
// scenes entered below one outermost effect, however deep they are.
TEST_F(SceneEffectOnDevice, ASceneThatShowsItselfSeveralTimesStopsWithinItsBudget) {
  // Three copies per level would be 3^16 nested scenes; the budget ends it early.
  FileHandleC* loop = add_scene_file(files_.get(), 640, 480);
  add_layer(scene_of(loop), {new_probe("level"), new_scene_effect(loop),
                             new_scene_effect(loop), new_scene_effect(loop)});
  add_layer(outer_, {new_scene_effect(loop)});
  evaluate(0);
  EXPECT_EQ(probe_calls.size(), static_cast<std::size_t>(NestingGuardC::kMaxPerOutermost));
  EXPECT_EQ(nested_scenes().get_nesting().get_depth(), 0);
}

// The loop runs through a texture here: the scene contains a user of the image that is made from
// the same scene. The depth limit is the same as for a Scene Effect.
TEST_F(SceneEffectOnDevice, ASceneDrawnIntoItsOwnImageStopsAtTheDepthLimit) {
  FileHandleC* loop = add_scene_file(files_.get(), 640, 480);
  FileHandleC* image = nullptr;
  add_image_file(files_.get(), loop, &image);
  add_layer(scene_of(loop), {new_probe("level"), new_image_user(image)});
  add_layer(outer_, {new_image_user(image)});
  // Prepares the image on the device before the first evaluation draws into it.
  static_cast<SceneToImageImporterC*>(image->get_importable())->initialize(1, &devices_, &time_);
  evaluate(0);
  EXPECT_EQ(probe_calls.size(), static_cast<std::size_t>(NestingGuardC::kMaxDepth));
  // Levels inside another image must not switch back to the window, or the rest of that image
  // would land there. So the window becomes the target just once.
  EXPECT_EQ(std::count(journal_.calls.begin(), journal_.calls.end(), "target window"), 1);
}

}  // namespace
