// The scene and layer model: defaults, which effects a frame evaluates and with which
// local time, the initialize pass, labels, copy and restore, and the undo hand-off.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "animation/time/time_base.h"
#include "engine/document/document_access.h"
#include "tests/support/document_fixture.h"

namespace document_test {
namespace {

class SceneModel : public DocumentFixture {
 protected:
  // The test effects report through this global pointer, so it has to be set before a scene is
  // evaluated or initialized.
  SceneModel() { effect_journal = &journal; }
  // This body runs before journal is destroyed, so the global is not left pointing at a dead
  // object.
  ~SceneModel() override { effect_journal = nullptr; }

  // (effect name, local time) of every eval_state of one frame at t.
  std::vector<EffectJournal::Call> frame(SceneC* scene, i32 t) {
    // Emptied first, so the result holds this frame's calls only. It is returned by value, which
    // lets one expression compare two frames.
    journal.evaluated.clear();
    TimeBaseC time(120, 4, 2);
    scene->evaluate(t, nullptr, &time);
    return journal.evaluated;
  }

  EffectJournal journal;
};

TEST_F(SceneModel, DefaultsOfSceneAndLayer) {
  ModulePtr<SceneC> scene(SceneC::create_new());
  EXPECT_STREQ(scene->get_name(), "");
  EXPECT_EQ(scene->get_layer_count(), 0u);
  EXPECT_EQ(scene->get_beats_per_minute(), 120);
  EXPECT_EQ(scene->get_time_setting_b(), 2);
  EXPECT_EQ(scene->get_time_setting_a(), 4);
  EXPECT_EQ(scene->get_beat_subdivision(), 4);
  EXPECT_EQ(scene->get_length(), 20480);
  EXPECT_EQ(scene->get_layout_width(), 640);
  EXPECT_EQ(scene->get_layout_height(), 480);
  EXPECT_EQ(scene->get_scene_option(), 0);
  const float* colour = scene->get_background_colour();
  EXPECT_EQ(std::vector<float>(colour, colour + 4), (std::vector<float>{0, 0, 0, 1}));
  EXPECT_EQ(scene->get_layer(0), nullptr);

  ModulePtr<LayerC> layer(LayerC::create_new(scene.get()));
  EXPECT_EQ(layer->get_flags(), 0x14u);
  EXPECT_EQ(layer->get_effect_count(), 0u);
  ASSERT_NE(layer->get_time_segment(), nullptr);
  EXPECT_EQ(layer->get_time_segment()->get_key_count(), 0);
  // The layer was not added to the scene: create_new alone sets the link.
  EXPECT_EQ(layer->get_scene(), scene.get());
}

TEST_F(SceneModel, FrameOrderAndLocalTimesAtSegmentEdges) {
  // Layer 0 "Back": active [0, 4096); effects "first" [0, 1000) and "second" offset 500
  // [0, 2000). Layer 1 "Front": offset 100, active [0, 500) and [1000, 1500) in its own
  // time; effect "third" [0, 100000).
  DocumentC document;
  fill_sample(document);
  SceneC* scene = document.get_scene();
  using Calls = std::vector<EffectJournal::Call>;
  struct Case {
    i32 t;
    Calls expected;
  };
  // A local time is t less the layer's offset and less the effect's own. At t = 500 that gives
  // third 500 - 100 = 400, second 500 - 500 = 0 and first 500. Ranges include their opening mark
  // and leave out the closing one: at 600 Front's own time is 500 and third is gone, and at 1100
  // it is 1000 and third is back.
  const Case cases[] = {
      {-1, {}},                                              // before every segment
      {0, {{"first", 0}}},                                    // opening marks are active
      {99, {{"first", 99}}},
      {100, {{"third", 0}, {"first", 100}}},                  // last layer first
      {500, {{"third", 400}, {"second", 0}, {"first", 500}}},  // last effect first
      {599, {{"third", 499}, {"second", 99}, {"first", 599}}},
      {600, {{"second", 100}, {"first", 600}}},               // Front's closing mark
      {999, {{"second", 499}, {"first", 999}}},
      {1000, {{"second", 500}}},                              // "first" closes
      {1100, {{"third", 1000}, {"second", 600}}},             // Front's second range
      {2499, {{"second", 1999}}},
      {2500, {}},                                             // "second" closes (offset included)
      {4096, {}},                                             // Back closes: hides everything
  };
  for (const Case& c : cases) {
    EXPECT_EQ(frame(scene, c.t), c.expected) << "t = " << c.t;
  }
}

TEST_F(SceneModel, InactiveLayerHidesActiveEffects) {
  ModulePtr<SceneC> scene(SceneC::create_new());
  LayerC* layer = LayerC::create_new(scene.get());
  set_segment(layer->get_time_segment(), 0, {100, 200});
  DocTestEffectC* effect = new_effect(classes.effect, "always");
  // Covers both frames below, at 50 and 150, so only the layer's range from 100 to 200 decides
  // whether the effect is evaluated.
  set_segment(effect->get_time_segment(), 0, {-1000, 1000});
  layer->add_effect(effect);
  scene->add_layer(layer);
  EXPECT_TRUE(frame(scene.get(), 50).empty());
  EXPECT_EQ(frame(scene.get(), 150).size(), 1u);
  // A layer without marks is never active.
  layer->get_time_segment()->delete_key(0);
  // Index 0 again: once the first mark is gone, the second one has moved into its place.
  layer->get_time_segment()->delete_key(0);
  EXPECT_TRUE(frame(scene.get(), 150).empty());
}

TEST_F(SceneModel, AddedEffectGoesToTheFrontAndIsEvaluatedLast) {
  ModulePtr<SceneC> scene(SceneC::create_new());
  LayerC* layer = LayerC::create_new(scene.get());
  set_segment(layer->get_time_segment(), 0, {0, 10});
  scene->add_layer(layer);
  for (const char* name : {"a", "b", "c"}) {
    DocTestEffectC* effect = new_effect(classes.effect, name);
    set_segment(effect->get_time_segment(), 0, {0, 10});
    layer->add_effect(effect);
    EXPECT_EQ(effect->get_layer(), layer);
  }
  // The newest effect sits at index 0, so the list is c, b, a; evaluation goes from the last index
  // down and gives a, b, c.
  EXPECT_STREQ(layer->get_effect(0)->get_name(), "c");
  std::vector<std::string> order;
  for (const auto& call : frame(scene.get(), 5)) {
    order.push_back(call.effect);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SceneModel, NegativeLayerOffsetShiftsLocalTimesUp) {
  DocumentC document;
  fill_sample(document);
  LayerC* front = document.get_scene()->get_layer(1);
  front->get_time_segment()->set_offset(-100);
  const auto calls = frame(document.get_scene(), 0);
  ASSERT_FALSE(calls.empty());
  // 0 - (-100) = 100 lies in Front's first range; with the sample's offset of 100 its own time
  // would be -100 and third would not be evaluated.
  EXPECT_EQ(calls.front(), (EffectJournal::Call{"third", 100}));
}

TEST_F(SceneModel, InitializePassRunsThroughDocumentAccessInIndexOrder) {
  DocumentC document;
  fill_sample(document);
  DocumentAccessC access;
  access.set_scene(document.get_scene());
  access.set_file_list(document.get_file_list());
  access.set_device_list(document.get_device_list());
  // The scene and both lists are set before this call. Its argument comes back as the number in
  // the journal's entries.
  access.initialize_all(1);
  // The pass goes up through the layers and effects, the reverse of the order in which a frame
  // evaluates them.
  EXPECT_EQ(journal.initialized, (std::vector<std::string>{"first 1", "second 1", "third 1"}));
  EXPECT_EQ(document.get_scene()->initialize_effects(1, nullptr, nullptr), 2);
}

TEST_F(SceneModel, LabelsAddedAtTheSameTimeKeepTheSecond) {
  ModulePtr<SceneC> scene(SceneC::create_new());
  scene->add_label(300, "late");
  scene->add_label(100, "one");
  scene->add_label(100, "two");
  // The checks by index need this: it puts the earliest time first.
  scene->sort_labels();
  ASSERT_EQ(scene->get_labels().size(), 2u);
  EXPECT_EQ(scene->get_labels()[0].name, "two");
  EXPECT_EQ(scene->get_labels()[1].name, "late");
}

TEST_F(SceneModel, LabelsAddedTogetherLeaveWhatAddingThemOneByOneLeaves) {
  // Times repeat among the new labels and with the labels already there.
  std::vector<SceneLabelC> labels;
  // 7 and 31 have no common factor, so the 200 labels go through the times 0 to 30 and hit each
  // six or seven times. Time 5 meets the label already there, last of all through label 169 (169 *
  // 7 = 1183 = 38 * 31 + 5), while 1000 stays alone.
  for (int i = 0; i < 200; ++i) {
    labels.push_back({(i * 7) % 31, "label " + std::to_string(i)});
  }
  ModulePtr<SceneC> one_by_one(SceneC::create_new());
  ModulePtr<SceneC> together(SceneC::create_new());
  for (SceneC* scene : {one_by_one.get(), together.get()}) {
    scene->add_label(5, "there before");
    scene->add_label(1000, "kept");
  }
  for (const SceneLabelC& label : labels) {
    one_by_one->add_label(label.time, label.name.c_str());
  }
  together->add_labels(labels);
  ASSERT_EQ(together->get_labels().size(), one_by_one->get_labels().size());
  for (std::size_t i = 0; i < together->get_labels().size(); ++i) {
    EXPECT_EQ(together->get_labels()[i].time, one_by_one->get_labels()[i].time) << i;
    EXPECT_EQ(together->get_labels()[i].name, one_by_one->get_labels()[i].name) << i;
  }
  EXPECT_EQ(together->get_labels().front().name, "kept");
}

TEST_F(SceneModel, CopyIsDeepAndRestoreShares) {
  DocumentC document;
  fill_sample(document);
  SceneC* source = document.get_scene();

  ModulePtr<SceneC> copy(source->create());
  copy->copy(source);
  ASSERT_EQ(copy->get_layer_count(), 2u);
  EXPECT_NE(copy->get_layer(0), source->get_layer(0));
  EXPECT_EQ(copy->get_layer(0)->get_scene(), copy.get());
  EXPECT_NE(copy->get_layer(0)->get_effect(0), source->get_layer(0)->get_effect(0));
  // The order has to survive the copy; adding the effects one after another from index 0 with
  // add_effect would turn it round.
  EXPECT_STREQ(copy->get_layer(0)->get_effect(0)->get_name(), "first");
  EXPECT_STREQ(copy->get_layer(0)->get_effect(1)->get_name(), "second");
  EXPECT_EQ(copy->get_layer(0)->get_effect(0)->get_layer(), copy->get_layer(0));
  // The link back to the layer is checked on both sides: the copy's effect must point into the
  // copy, and copying must not move the source's.
  EXPECT_EQ(source->get_layer(0)->get_effect(0)->get_layer(), source->get_layer(0));
  // 130 and 161792 differ from a new scene's 120 and 20480, so they show that the settings came
  // over from the source.
  EXPECT_EQ(copy->get_beats_per_minute(), 130);
  EXPECT_EQ(copy->get_length(), 161792);
  EXPECT_EQ(copy->get_labels().size(), 2u);
  // The copy evaluates like the source.
  EXPECT_EQ(frame(copy.get(), 550), frame(source, 550));

  ModulePtr<RestorableC> snapshot(source->make_snapshot());
  auto* shared = static_cast<SceneC*>(snapshot.get());
  ASSERT_EQ(shared->get_layer_count(), 2u);
  EXPECT_EQ(shared->get_layer(1), source->get_layer(1));
  snapshot.reset();  // owns nothing: the source's layers live on
  EXPECT_STREQ(source->get_layer(1)->get_name(), "Front");

  LayerC* layer = source->get_layer(0);
  ModulePtr<RestorableC> layer_snapshot(layer->make_snapshot());
  auto* shared_layer = static_cast<LayerC*>(layer_snapshot.get());
  EXPECT_EQ(shared_layer->get_effect(1), layer->get_effect(1));
  EXPECT_EQ(shared_layer->get_time_segment(), layer->get_time_segment());
}

class RecordingUndo : public UndoRecorderC {
 public:
  void begin_record(const char*) override {}
  void end_record() override {}
  // The snapshot is handed over to the recorder, so one that keeps nothing has to release it.
  void take_snapshot(RestorableC* snapshot) override { snapshot->release(); }
  void take_added_or_removed(RestorableC* object, int kind) override {
    // Keeps the bare pointer and takes no reference, so an entry is good only while something
    // else, here the layer, holds the effect.
    added.push_back({object, kind});
  }
  std::vector<std::pair<RestorableC*, int>> added;
};

TEST_F(SceneModel, UndoRecorderReceivesAddedEffects) {
  ModulePtr<LayerC> layer(LayerC::create_new(nullptr));
  RecordingUndo undo;
  layer->set_undo(&undo);
  DocTestEffectC* effect = new_effect(classes.effect, "added");
  layer->add_effect(effect);
  ASSERT_EQ(undo.added.size(), 1u);
  EXPECT_EQ(undo.added[0].first, effect);
  EXPECT_EQ(undo.added[0].second, UNDO_ADDED);
  // undo is declared after layer and is destroyed first, so the layer has to let go of it before
  // the test ends.
  layer->set_undo(nullptr);
}

}  // namespace
}  // namespace document_test
