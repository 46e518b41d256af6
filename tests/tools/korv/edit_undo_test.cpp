// The editor's undo history on every kind of object the engine records: each change
// taken back restores the state before it, redo brings the change again, and steps
// dropped from the history release what they own (AddressSanitizer's leak check and
// the importers' journal see what was not).
#include <gtest/gtest.h>

#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "tests/support/document_fixture.h"
#include "tests/support/test_importer.h"
#include "tools/korv/edit_undo.h"

namespace {

using namespace document_test;

// Records changes to document objects in an EditUndoC, then walks undo and redo and checks the
// objects after the moves. record_change wraps a lambda that changes one object into a named step;
// change_child, used inside such a record, covers an object held by the recorded one, such as a
// key in its controller. The fixture gives an effect named "plate" whose float parameter starts at
// 0.5. The EditUndoSteps tests do without it and look at the history's own bookkeeping: clearing,
// nesting and the mark.
class EditUndoTest : public DocumentFixture {
 protected:
  ModulePtr<DocTestEffectC> effect{new_effect(classes.effect, "plate")};
  FloatParamC* amount() { return effect->amount(); }
  float amount_at(std::int32_t time) {
    float value = 0;
    amount()->get_val(time, value);
    return value;
  }
};

TEST_F(EditUndoTest, ParameterValueGoesBackAndForth) {
  EditUndoC undo;
  record_change(undo, amount(), "Set", [&] { amount()->set_val(0, 0.75f); });
  record_change(undo, amount(), "Set", [&] { amount()->set_val(0, 0.25f); });
  EXPECT_FLOAT_EQ(amount_at(0), 0.25f);
  ASSERT_TRUE(undo.undo());
  EXPECT_FLOAT_EQ(amount_at(0), 0.75f);
  ASSERT_TRUE(undo.undo());
  // 0.5 is the value from before the first step. With both steps undone, the next undo has nothing
  // to take back and returns false.
  EXPECT_FLOAT_EQ(amount_at(0), 0.5f);
  EXPECT_FALSE(undo.undo());
  ASSERT_TRUE(undo.redo());
  ASSERT_TRUE(undo.redo());
  EXPECT_FLOAT_EQ(amount_at(0), 0.25f);
  EXPECT_FALSE(undo.redo());
}

TEST_F(EditUndoTest, ControllerKeysComeAndGo) {
  EditUndoC undo;
  // Keys set through the parameter, as the key button does: one step each.
  record_change(undo, amount(), "Key", [&] {
    // The flag is set inside the same record as the first key, so undoing this step takes back
    // both, and the parameter reads 0.5 again.
    amount()->add_flags(PARAM_FLAG_ANIMATED);
    amount()->set_val(0, 0.0f);
  });
  record_change(undo, amount(), "Key", [&] { amount()->set_val(2048, 1.0f); });
  // This pointer is used through all the undos and redos below, so they must restore the keys
  // within the same controller and not put another in its place.
  ControllerC* controller = amount()->get_controller();
  ASSERT_EQ(controller->get_key_count(), 2);
  // Halfway between the key of 0 at time 0 and the key of 1 at 2048.
  EXPECT_NEAR(amount_at(1024), 0.5f, 0.01f);

  // A key deleted through the controller, with its parameter recorded around it.
  undo.begin_record("Delete key");
  // What record_change does elsewhere, done by hand. begin_change hands back the recorder the
  // parameter had before, and set_undo must put it back before the record ends: the parameter
  // belongs to the fixture and outlives this test's local history.
  UndoRecorderC* outer = amount()->begin_change(&undo);
  change_child(amount(), controller, [&] { controller->delete_key(0); });
  amount()->set_undo(outer);
  undo.end_record();
  EXPECT_EQ(controller->get_key_count(), 1);

  ASSERT_TRUE(undo.undo());
  ASSERT_EQ(controller->get_key_count(), 2);
  // The deleted key is back at its old index, in front of the key at 2048.
  EXPECT_EQ(controller->get_key(0)->get_time(), 0);
  ASSERT_TRUE(undo.undo());
  ASSERT_EQ(controller->get_key_count(), 1);
  // Only the key at time 0 is left, so its value holds for later times too.
  EXPECT_FLOAT_EQ(amount_at(4096), 0.0f);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(controller->get_key_count(), 0);
  EXPECT_FLOAT_EQ(amount_at(0), 0.5f);

  // Two of the three steps are redone: both keys are back and the deletion stays undone.
  ASSERT_TRUE(undo.redo());
  ASSERT_TRUE(undo.redo());
  ASSERT_EQ(controller->get_key_count(), 2);
  EXPECT_NEAR(amount_at(1024), 0.5f, 0.01f);
  EXPECT_FLOAT_EQ(amount_at(2048), 1.0f);
}

TEST_F(EditUndoTest, KeyTimeAndKindGoBack) {
  EditUndoC undo;
  amount()->add_flags(PARAM_FLAG_ANIMATED);
  amount()->set_val(0, 0.0f);
  amount()->set_val(1000, 1.0f);
  ControllerC* controller = amount()->get_controller();
  KeyC* key = controller->get_key(1);
  record_change(undo, controller, "Move key", [&] {
    // The key's time and flags are recorded as the key's own change within the controller's step,
    // so one undo restores both.
    change_child(controller, key, [&] {
      key->set_time(3000);
      key->set_flags(KEY_HOLD);
    });
    // Sorting and tangents depend on the key times, so they follow the move, still inside the
    // record. Here 3000 stays behind the key at 0, and the moved key keeps index 1.
    controller->sort_keys();
    controller->update_tangents();
  });
  EXPECT_EQ(controller->get_key(1)->get_time(), 3000);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(controller->get_key(1)->get_time(), 1000);
  EXPECT_EQ(controller->get_key(1)->get_flags() & KEY_HOLD, 0u);
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(controller->get_key(1)->get_time(), 3000);
}

TEST_F(EditUndoTest, GizmoAndEffectFieldsGoBack) {
  EditUndoC undo;
  GizmoBaseC* gizmo = effect->gizmo();
  record_change(undo, gizmo, "Rename gizmo", [&] { gizmo->set_name("Renamed"); });
  record_change(undo, effect.get(), "Rename effect", [&] {
    // The name belongs to the effect and the offset to its time segment, yet both are one step: a
    // single undo below restores the two together.
    effect->set_name("moved plate");
    change_child(effect.get(), effect->get_time_segment(),
                 [&] { effect->get_time_segment()->set_offset(512); });
  });
  ASSERT_TRUE(undo.undo());
  EXPECT_STREQ(effect->get_name(), "plate");
  EXPECT_EQ(effect->get_time_segment()->get_offset(), 0);
  // Undoing the effect's step leaves the gizmo's earlier one in place.
  EXPECT_STREQ(gizmo->get_name(), "Renamed");
  ASSERT_TRUE(undo.undo());
  EXPECT_STREQ(gizmo->get_name(), "Attributes");
  ASSERT_TRUE(undo.redo());
  ASSERT_TRUE(undo.redo());
  EXPECT_STREQ(effect->get_name(), "moved plate");
  EXPECT_EQ(effect->get_time_segment()->get_offset(), 512);
}

TEST_F(EditUndoTest, LayerEffectsAndSceneLayersComeBack) {
  ModulePtr<SceneC> scene(SceneC::create_new());
  LayerC* layer = LayerC::create_new(scene.get());
  scene->add_layer(layer);
  EditUndoC undo;
  DocTestEffectC* added = new_effect(classes.effect, "added");
  record_change(undo, layer, "Add effect", [&] { layer->add_effect(added); });
  record_change(undo, layer, "Remove effect", [&] { layer->remove_effect_at(0); });
  EXPECT_EQ(layer->get_effect_count(), 0u);
  ASSERT_TRUE(undo.undo());
  ASSERT_EQ(layer->get_effect_count(), 1u);
  // The same object must return, not a copy: while it was out of the layer, the history kept it.
  EXPECT_EQ(layer->get_effect(0), added);

  LayerC* second = LayerC::create_new(scene.get());
  // Inserted in front, so the first layer moves to index 1, and that is the one removed next.
  record_change(undo, scene.get(), "Add layer", [&] { scene->insert_layer(0, second); });
  EXPECT_EQ(scene->get_layer(0), second);
  record_change(undo, scene.get(), "Remove layer", [&] { scene->remove_layer_at(1); });
  ASSERT_EQ(scene->get_layer_count(), 1u);
  ASSERT_TRUE(undo.undo());
  ASSERT_EQ(scene->get_layer_count(), 2u);
  EXPECT_EQ(scene->get_layer(1), layer);
  // The layer comes back with its effect still in it.
  EXPECT_EQ(layer->get_effect(0), added);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(scene->get_layer_count(), 1u);
  // A new change forgets the undone steps: the added layer is released with them.
  record_change(undo, scene.get(), "Labels", [&] { scene->add_label(0, "start"); });
  EXPECT_FALSE(undo.can_redo());
  // The steps left are "Add effect" and "Labels". "Remove effect" was dropped when the layer was
  // added after its undo, and the two layer steps went just now.
  EXPECT_EQ(undo.step_count(), 2u);
}

TEST_F(EditUndoTest, FileListOperationsGoBackAndReleaseWhatIsDropped) {
  // Declared first so that it is destroyed last: the importers hold its address and report their
  // release to it.
  ImporterJournal journal;
  ModulePtr<FileListC> files(FileListC::create_new());
  {
    // The inner scope ends the history before the file list, so what each of them releases can be
    // told apart.
    EditUndoC undo;
    record_change(undo, files.get(), "Add file",
                  [&] { files->add_file(new TestImporterC(&journal, "wall.png"), 0); });
    record_change(undo, files.get(), "Add file",
                  [&] { files->add_file(new TestImporterC(&journal, "floor.png"), 0); });
    record_change(undo, files.get(), "Remove file", [&] { files->remove_file_at(0); });
    ASSERT_EQ(files->get_file_count(), 1u);
    EXPECT_STREQ(files->get_file(0)->get_importable()->get_filename(), "floor.png");
    ASSERT_TRUE(undo.undo());
    ASSERT_EQ(files->get_file_count(), 2u);
    EXPECT_STREQ(files->get_file(0)->get_importable()->get_filename(), "wall.png");
    ASSERT_TRUE(undo.undo());
    ASSERT_EQ(files->get_file_count(), 1u);
    // The importer of "floor.png" is out of the list but still held by the undone steps, which
    // could be redone.
    EXPECT_EQ(journal.released, 0);
    // Dropping the undone "add floor.png" releases its importer (and handle) at once.
    FileHandleC* kept = files->get_file(0);
    record_change(undo, kept, "Rename", [&] { kept->set_name("walls"); });
    EXPECT_EQ(journal.released, 1);
    ASSERT_TRUE(undo.undo());
    EXPECT_STREQ(files->get_file(0)->get_name(), "");
  }
  // The history's end released nothing the list still holds.
  EXPECT_EQ(journal.released, 1);
  EXPECT_EQ(files->get_file_count(), 1u);
}

// The document going while a drag records (a reload): the open record goes with the
// history, and the drag's end records nothing that refers to it.
TEST(EditUndoSteps, ClearedWhileRecording) {
  EditUndoC undo;
  // This key belongs to no controller; a lone object can be recorded as well.
  ModulePtr<KeyC> key(KeyC::create_new());
  undo.begin_record("drag");
  record_change(undo, key.get(), "move", [&] { key->set_time(5); });
  undo.clear();
  EXPECT_FALSE(undo.recording());
  // With the open record gone, end_record finds nothing to close and adds no step.
  undo.end_record();
  EXPECT_FALSE(undo.can_undo());
  EXPECT_EQ(undo.step_count(), 0u);
}

TEST(EditUndoSteps, EmptyAndNestedRecords) {
  EditUndoC undo;
  undo.begin_record("nothing");
  // A record in which nothing changed leaves no step behind.
  undo.end_record();
  EXPECT_FALSE(undo.can_undo());
  ModulePtr<KeyC> key(KeyC::create_new());
  undo.begin_record("outer");
  // Records made while another is open join it. The result is one step under the outer name, and
  // its undo goes from 9 past 5 back to 0.
  record_change(undo, key.get(), "inner", [&] { key->set_time(5); });
  record_change(undo, key.get(), "inner", [&] { key->set_time(9); });
  EXPECT_TRUE(undo.recording());
  undo.end_record();
  EXPECT_EQ(undo.step_count(), 1u);
  EXPECT_EQ(undo.undo_name(), "outer");
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(key->get_time(), 0);
  ASSERT_TRUE(undo.redo());
  EXPECT_EQ(key->get_time(), 9);
  // The count is the current position less the marked one: one step done gives 1, marking there
  // gives 0, and undoing that step gives -1. Going back past the mark therefore shows as a change
  // too.
  EXPECT_EQ(undo.changes_since_mark(), 1);
  undo.mark();
  EXPECT_EQ(undo.changes_since_mark(), 0);
  ASSERT_TRUE(undo.undo());
  EXPECT_EQ(undo.changes_since_mark(), -1);
}

}  // namespace
