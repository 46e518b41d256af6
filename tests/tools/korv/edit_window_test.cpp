// korv edit driven headless through its interface, as the setup dialog's tests drive
// the dialog: clicks and drags are the mouse set between the back ends' input and the
// frame. A production is made from nothing (an X-Image layer keyed at two beats),
// undone, redone and saved; the saved text is the short form, and the document built
// beside it evaluates to the keyed values.
#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/files/importable_base.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/params/parameter_base.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "tools/korv/document_json.h"
#include "tools/korv/json_stream.h"
#include "tools/korv/json_value.h"
#include "tools/korv/edit_session.h"
#include "tools/korv/edit_window.h"
#include "tools/korv/project_builder.h"
#include "tools/korv/project_text.h"
#include "tools/korv/toolbox.h"

namespace fs = std::filesystem;
using project_build::Json;

namespace {

constexpr std::int32_t kBeat = 1024;  // 120 beats a minute, subdivision 4

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

class EditWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("edit_window_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy_file(fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures/white.png", folder_ / "white.png");
    project_ = folder_ / "made.json";
    write_text(project_, R"({
  "name": "Made",
  "size": [640, 480],
  "tempo": 120,
  "length": "16b",
  "files": [{"name": "white", "path": "white.png"}]
}
)");
    options_.offscreen = true;
    options_.with_sound = false;
    options_.module_folder = KORV_BIN_DIR;
    options_.window_width = 1280;
    options_.window_height = 720;
  }
  void TearDown() override { fs::remove_all(folder_); }

  // One frame with the mouse at (x, y), its button down or up.
  void frame_with_mouse(EditorWindowC& window, float x, float y, bool down) {
    window.step([&] {
      ImGuiIO& io = ImGui::GetIO();
      io.MousePos = ImVec2(x, y);
      io.MouseDown[0] = down;
    });
  }
  void click(EditorWindowC& window, const std::string& name) {
    EditRectC rect;
    ASSERT_TRUE(window.control_rect(name, rect)) << name << " was not drawn";
    frame_with_mouse(window, rect.center_x(), rect.center_y(), false);
    frame_with_mouse(window, rect.center_x(), rect.center_y(), true);
    frame_with_mouse(window, rect.center_x(), rect.center_y(), false);
  }
  void drag(EditorWindowC& window, float x0, float y0, float x1, float y1) {
    frame_with_mouse(window, x0, y0, false);
    frame_with_mouse(window, x0, y0, true);
    for (int i = 1; i <= 4; ++i) {
      frame_with_mouse(window, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4, true);
    }
    frame_with_mouse(window, x1, y1, false);
  }

  fs::path folder_;
  fs::path project_;
  EditOptionsC options_;
};

ParameterBaseC* parameter_of(EffectBaseC* effect, const char* gizmo_name, const char* name) {
  for (std::int32_t g = 0; g < effect->get_gizmo_count(); ++g) {
    GizmoBaseC* gizmo = effect->get_gizmo(g);
    if (gizmo == nullptr || std::string(gizmo->get_name()) != gizmo_name) continue;
    for (std::int32_t p = 0; p < gizmo->get_parameter_count(); ++p) {
      if (std::string(gizmo->get_parameter(p)->get_name()) == name) return gizmo->get_parameter(p);
    }
  }
  return nullptr;
}

TEST_F(EditWindowTest, KeyedImageLayerUndoRedoSave) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  window.step();

  // Add effect -> X-Image: a new layer holding it, selected.
  click(window, "Add effect");
  click(window, "class X-Image");
  EffectBaseC* effect = session.selected_effect();
  ASSERT_NE(effect, nullptr);
  ASSERT_STREQ(effect->get_class_name(), "X-Image");
  ASSERT_EQ(session.scene().get_layer_count(), 1u);

  // Its picture and size (a fresh X-Image is empty and 0 x 0).
  EditValueC size;
  size.channels = 2;
  size.numbers = {200, 100, 0, 0};
  ASSERT_TRUE(session.set_value(parameter_of(effect, "Transform", "Size"), size));
  EditValueC image;
  image.file = session.document().get_file_list()->get_file(0);
  ASSERT_TRUE(session.set_value(parameter_of(effect, "Image", "Image"), image));
  EditValueC centre;
  centre.channels = 2;
  centre.numbers = {320, 240, 0, 0};
  ParameterBaseC* position = parameter_of(effect, "Transform", "Position");
  ASSERT_TRUE(session.set_value(position, centre));
  window.step();

  // A key at beat 0 through the key button beside Position.
  click(window, "key Transform.Position");
  ASSERT_NE(position->get_controller(), nullptr);
  EXPECT_EQ(position->get_controller()->get_key_count(), 1);

  // At beat 2, a drag in the preview moves the image: the parameter is keyed, so the
  // drag sets a second key there.
  session.seek(2 * kBeat);
  window.step();
  float x = 0, y = 0;
  ASSERT_TRUE(window.layout_to_window(320, 240, x, y));
  EditRectC preview;
  ASSERT_TRUE(window.control_rect("preview", preview));
  const float pixels_per_unit = preview.width / 640.0f;
  drag(window, x, y, x + 100 * pixels_per_unit, y - 50 * pixels_per_unit);
  EXPECT_EQ(session.selected_effect(), effect);
  ASSERT_EQ(position->get_controller()->get_key_count(), 2);
  const EditValueC moved = read_value(position, 2 * kBeat);
  EXPECT_NEAR(moved.numbers[0], 420, 1.0);
  EXPECT_NEAR(moved.numbers[1], 290, 1.0);
  // The drag was one step: undo takes the whole key back, redo brings it.
  click(window, "Undo");
  EXPECT_EQ(position->get_controller()->get_key_count(), 1);
  EXPECT_NEAR(read_value(position, 2 * kBeat).numbers[0], 320, 0.01);
  click(window, "Redo");
  ASSERT_EQ(position->get_controller()->get_key_count(), 2);
  EXPECT_TRUE(session.has_unsaved_changes());

  click(window, "Save");
  EXPECT_FALSE(session.has_unsaved_changes()) << session.status();
  const Json saved = project_build::parse_project_text(read_text(project_));
  // The short form: classes by name, parameters by gizmo and name, beats as "Nb".
  ASSERT_EQ(saved["layers"].size(), 1u);
  const Json& written = saved["layers"][0]["effects"][0];
  EXPECT_EQ(written["class"], "X-Image");
  EXPECT_FALSE(written.contains("stored"));
  EXPECT_EQ(written["params"]["Image"]["Image"], "white");
  const Json& keys = written["params"]["Transform"]["Position"]["keys"];
  ASSERT_EQ(keys.size(), 2u);
  EXPECT_EQ(keys[0][0], "0b");
  EXPECT_EQ(keys[1][0], "2b");
  EXPECT_EQ(saved["files"][0]["path"], "white.png");

  // The document beside it gives the keyed values.
  ToolboxC toolbox(KORV_BIN_DIR);
  DocumentC built;
  ASSERT_EQ(toolbox.load_document(built, (folder_ / "made.dmo").string()).result, 0u);
  const std::string at_two = eval_json(built, 2 * kBeat).to_json();
  const Json evaluated = Json::parse(at_two);
  ASSERT_EQ(evaluated.size(), 1u);
  const Json& transform = evaluated[0]["gizmos"][0];
  ASSERT_EQ(transform["params"][0]["name"], "Position");
  EXPECT_NEAR(transform["params"][0]["value"][0].get<double>(), moved.numbers[0], 0.01);
  EXPECT_NEAR(transform["params"][0]["value"][1].get<double>(), moved.numbers[1], 0.01);
  const Json at_zero = Json::parse(eval_json(built, 0).to_json());
  EXPECT_NEAR(at_zero[0]["gizmos"][0]["params"][0]["value"][0].get<double>(), 320, 0.01);
}

// On the timeline: a drag of an effect's bar moves its segment and a drag of its end
// trims it, a key's diamond dragged moves the key; all snap to beats.
TEST_F(EditWindowTest, TimelineDragsSnapToBeats) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  EffectBaseC* effect = session.add_effect("X-Image");
  ASSERT_NE(effect, nullptr);
  ASSERT_TRUE(session.trim_effect(effect, 0, 8 * kBeat));
  window.step();
  EditRectC bar;
  ASSERT_TRUE(window.control_rect("effect 0.0", bar));
  const float pixels_per_beat = bar.width / 8.0f;
  // The middle, 2.3 beats on: 2 beats.
  drag(window, bar.center_x(), bar.center_y(), bar.center_x() + 2.3f * pixels_per_beat, bar.center_y());
  TimeSegmentC* segment = effect->get_time_segment();
  EXPECT_EQ(segment->get_key_time(0), 2 * kBeat);
  EXPECT_EQ(segment->get_key_time(1), 10 * kBeat);
  ASSERT_TRUE(window.control_rect("effect 0.0", bar));
  // The right end, 3.8 beats back: the segment ends at beat 6.
  drag(window, bar.x + bar.width - 2, bar.center_y(), bar.x + bar.width - 2 - 3.8f * pixels_per_beat, bar.center_y());
  EXPECT_EQ(segment->get_key_time(0), 2 * kBeat);
  EXPECT_EQ(segment->get_key_time(1), 6 * kBeat);
  // Each drag was one step.
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(segment->get_key_time(1), 10 * kBeat);

  // Two keys of Opacity, the second dragged from beat 1 to about beat 3.
  ParameterBaseC* opacity = parameter_of(effect, "Color", "Opacity");
  session.select_parameter(opacity);
  session.seek(2 * kBeat);
  ASSERT_TRUE(session.set_key(opacity));
  session.seek(3 * kBeat);
  ASSERT_TRUE(session.set_key(opacity));
  window.step();
  EditRectC key;
  ASSERT_TRUE(window.control_rect("key 1", key));
  drag(window, key.center_x(), key.center_y(), key.center_x() + 1.9f * pixels_per_beat, key.center_y());
  ControllerC* keys = opacity->get_controller();
  ASSERT_EQ(keys->get_key_count(), 2);
  EXPECT_EQ(keys->get_key(0)->get_time(), 0);
  EXPECT_EQ(keys->get_key(1)->get_time(), 3 * kBeat);  // local time: the effect starts at beat 2
}

// A number dragged in the inspector: the value follows the mouse by the parameter's
// increment, and the whole drag is one step of undo.
TEST_F(EditWindowTest, InspectorDragIsOneStep) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  EffectBaseC* effect = session.add_effect("X-Image");
  ASSERT_NE(effect, nullptr);
  const std::size_t steps = session.undo_history().step_count();
  window.step();
  window.step();
  EditRectC field;
  ASSERT_TRUE(window.control_rect("value Transform.Rotation", field));
  drag(window, field.center_x(), field.center_y(), field.center_x() + 40, field.center_y());
  const float rotation = read_value(parameter_of(effect, "Transform", "Rotation"), 0).numbers[0];
  EXPECT_GT(rotation, 1.0f);  // 40 pixels at 0.1 a pixel, less ImGui's drag threshold
  EXPECT_EQ(session.undo_history().step_count(), steps + 1);
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(read_value(parameter_of(effect, "Transform", "Rotation"), 0).numbers[0], 0.0f);
}

// A drag from a corner of the selection scales the effect through its scale parameter
// (get_default_param kind 3: X-Image's Scale), about the centre of its box.
TEST_F(EditWindowTest, CornerDragScales) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  EffectBaseC* effect = session.add_effect("X-Image");
  ASSERT_NE(effect, nullptr);
  ParameterBaseC* size = parameter_of(effect, "Transform", "Size");
  EditValueC value;
  value.channels = 2;
  value.numbers = {200, 100, 0, 0};
  ASSERT_TRUE(session.set_value(size, value));
  value.numbers = {320, 240, 0, 0};
  ASSERT_TRUE(session.set_value(parameter_of(effect, "Transform", "Position"), value));
  window.step();
  window.step();
  float x = 0, y = 0, x2 = 0, y2 = 0;
  // The top right corner, (420, 290), dragged to (520, 340): twice as far from the centre.
  ASSERT_TRUE(window.layout_to_window(420, 290, x, y));
  ASSERT_TRUE(window.layout_to_window(520, 340, x2, y2));
  drag(window, x, y, x2, y2);
  ParameterBaseC* scale = parameter_of(effect, "Transform", "Scale");
  const EditValueC scaled = read_value(scale, 0);
  EXPECT_NEAR(scaled.numbers[0], 2.0, 0.04);
  EXPECT_NEAR(scaled.numbers[1], 2.0, 0.04);
  EXPECT_NEAR(read_value(size, 0).numbers[0], 200, 0.01);
  ASSERT_TRUE(session.undo());
  EXPECT_NEAR(read_value(scale, 0).numbers[0], 1.0, 0.001);
}

// Files come in through the importers, go out through the file list's editing
// operations, and the saved text lists what the editor added.
TEST_F(EditWindowTest, FilesAddedAndRemoved) {
  fs::copy_file(folder_ / "white.png", folder_ / "other.png");
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  FileListC* files = session.document().get_file_list();
  ASSERT_EQ(files->get_file_count(), 1u);
  EXPECT_NE(session.add_file("missing.png"), "");
  EXPECT_NE(session.add_file("../outside.png"), "");
  FileHandleC* added = nullptr;
  ASSERT_EQ(session.add_file("other.png", &added), "");
  ASSERT_EQ(files->get_file_count(), 2u);
  EXPECT_EQ(files->get_file(1), added);
  ASSERT_TRUE(session.remove_file(0));
  ASSERT_EQ(files->get_file_count(), 1u);
  ASSERT_TRUE(session.undo());
  ASSERT_EQ(files->get_file_count(), 2u);
  // A file an effect shows is not removed.
  EffectBaseC* effect = session.add_effect("X-Image");
  EditValueC image;
  image.file = files->get_file(0);
  ASSERT_TRUE(session.set_value(parameter_of(effect, "Image", "Image"), image));
  EXPECT_FALSE(session.remove_file(0));
  EXPECT_EQ(files->get_file_count(), 2u);
  ASSERT_TRUE(session.undo());
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.scene().get_layer_count(), 0u);
  ASSERT_EQ(session.save(), "") << session.status();
  const Json saved = project_build::parse_project_text(read_text(project_));
  ASSERT_EQ(saved["files"].size(), 2u);
  EXPECT_EQ(saved["files"][1]["name"], "other");
  EXPECT_EQ(saved["files"][1]["path"], "other.png");
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(files->get_file_count(), 1u);
  EXPECT_TRUE(session.has_unsaved_changes());

  // Reading a file again gives its handle a new importer; undo gives the old one back.
  ImportableBaseC* before = files->get_file(0)->get_importable();
  ASSERT_TRUE(session.reload_file(0));
  ImportableBaseC* after = files->get_file(0)->get_importable();
  ASSERT_NE(after, nullptr);
  EXPECT_NE(after, before);
  EXPECT_STREQ(after->get_filename(), before->get_filename());
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(files->get_file(0)->get_importable(), before);
  ASSERT_TRUE(session.redo());
  EXPECT_EQ(files->get_file(0)->get_importable(), after);
}

// A document opened as it is: saved as a short-form text beside it that builds the
// same production, and as the edited document itself.
TEST_F(EditWindowTest, DocumentSavedAsTextAndDocument) {
  const fs::path document = folder_ / "plate.dmo";
  {
    EditSessionC session;
    ASSERT_EQ(session.open(project_.string(), options_), "");
    EffectBaseC* effect = session.add_effect("X-Image");
    ASSERT_NE(effect, nullptr);
    EditValueC image;
    image.file = session.document().get_file_list()->get_file(0);
    ASSERT_TRUE(session.set_value(parameter_of(effect, "Image", "Image"), image));
    ASSERT_EQ(session.save(), "") << session.status();
    fs::rename(folder_ / "made.dmo", document);
  }
  EditSessionC session;
  ASSERT_EQ(session.open(document.string(), options_), "");
  ASSERT_EQ(session.scene().get_layer_count(), 1u);
  EffectBaseC* effect = session.scene().get_layer(0)->get_effect(0);
  session.select_effect(effect);
  ASSERT_TRUE(session.move_selected(Vector2C(40, 30)));
  ASSERT_EQ(session.save(), "") << session.status();
  EXPECT_EQ(session.project_path(), (folder_ / "plate.json").string());
  const Json saved = project_build::parse_project_text(read_text(folder_ / "plate.json"));
  EXPECT_EQ(saved["length"], "16b");
  ASSERT_EQ(saved["files"].size(), 1u);
  EXPECT_EQ(saved["files"][0]["path"], "white.png");
  const Json& written = saved["layers"][0]["effects"][0];
  EXPECT_EQ(written["class"], "X-Image");
  EXPECT_EQ(written["params"]["Transform"]["Position"], Json::parse("[40, 30]"));
  EXPECT_EQ(written["params"]["Image"]["Image"], "white");
  // Both the text and the document written give the moved image.
  ToolboxC toolbox(KORV_BIN_DIR);
  for (const fs::path& built : {document, folder_ / "rebuilt.dmo"}) {
    if (built == folder_ / "rebuilt.dmo") {
      const ProjectBuildC build = build_project((folder_ / "plate.json").string(), toolbox.registry());
      ASSERT_EQ(build.error, "");
      write_text(built, std::string(build.bytes.begin(), build.bytes.end()));
    }
    DocumentC loaded;
    ASSERT_EQ(toolbox.load_document(loaded, built.string()).result, 0u) << built;
    const Json evaluated = Json::parse(eval_json(loaded, 0).to_json());
    ASSERT_EQ(evaluated.size(), 1u);
    EXPECT_NEAR(evaluated[0]["gizmos"][0]["params"][0]["value"][0].get<double>(), 40, 0.01);
  }
}

// A nested scene made in the editor and drawn by a Scene Effect is saved as the short
// form's "scene" file, and the text builds.
TEST_F(EditWindowTest, NestedSceneAddedAndSaved) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  FileHandleC* inset = nullptr;
  ASSERT_EQ(session.add_nested_scene("inset", &inset), "");
  ASSERT_NE(inset, nullptr);
  EffectBaseC* effect = session.add_effect("Scene Effect");
  ASSERT_NE(effect, nullptr);
  EditValueC scene_file;
  scene_file.file = inset;
  ASSERT_TRUE(session.set_value(parameter_of(effect, "Attributes", "Scene"), scene_file));
  ASSERT_EQ(read_value(parameter_of(effect, "Attributes", "Scene"), 0).file, inset);
  ASSERT_EQ(session.save(), "") << session.status();
  const Json saved = project_build::parse_project_text(read_text(project_));
  ASSERT_EQ(saved["files"].size(), 2u);
  EXPECT_EQ(saved["files"][1]["name"], "inset");
  EXPECT_EQ(saved["files"][1]["scene"]["length"], "16b");
  EXPECT_EQ(saved["layers"][0]["effects"][0]["params"]["Attributes"]["Scene"], "inset");
  // Undone, the scene goes from the file list again.
  ASSERT_TRUE(session.undo());
  ASSERT_TRUE(session.undo());
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.document().get_file_list()->get_file_count(), 1u);
}

// What is not a production is refused in one line at once: nothing waits on a FIFO,
// nothing half-opens.
TEST_F(EditWindowTest, OpenRefusesWhatIsNotAProduction) {
  write_text(folder_ / "broken.json", "{\"length\": ");
  write_text(folder_ / "wrong.json", "{\"length\": \"16b\", \"layers\": [{\"effects\": [{\"class\": \"Nope\"}]}]}");
  write_text(folder_ / "noise.dmo", std::string(300, '\x7f'));
  ASSERT_EQ(mkfifo((folder_ / "pipe.json").c_str(), 0600), 0);
  fs::create_directories(folder_ / "folder.dmo");
  const struct {
    const char* file;
    const char* says;
  } cases[] = {
      {"missing.json", "missing.json"},
      {"broken.json", "not JSON"},
      {"wrong.json", "Nope"},
      {"noise.dmo", "noise.dmo"},
      {"pipe.json", "FIFO"},
      {"folder.dmo", "not a regular file"},
  };
  for (const auto& c : cases) {
    EditSessionC session;
    const std::string error = session.open((folder_ / c.file).string(), options_);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.file << ": " << error;
  }
}

// A project text of the dump form (korv dump --json) is saved in that form again, with
// the change, and builds.
TEST_F(EditWindowTest, DumpFormProjectStaysInItsForm) {
  {
    EditSessionC session;
    ASSERT_EQ(session.open(project_.string(), options_), "");
    ASSERT_NE(session.add_effect("X-Image"), nullptr);
    ASSERT_EQ(session.save(), "") << session.status();
  }
  ToolboxC toolbox(KORV_BIN_DIR);
  {
    DocumentC built;
    ASSERT_EQ(toolbox.load_document(built, (folder_ / "made.dmo").string()).result, 0u);
    JsonTreeC dump;
    dump.begin_object();
    write_document_json(dump, built);
    dump.end();
    write_text(folder_ / "dumped.json", dump.take().to_json());
  }
  EditSessionC session;
  ASSERT_EQ(session.open((folder_ / "dumped.json").string(), options_), "");
  EffectBaseC* effect = session.scene().get_layer(0)->get_effect(0);
  session.select_effect(effect);
  ASSERT_TRUE(session.move_selected(Vector2C(12, 34)));
  ASSERT_EQ(session.save(), "") << session.status();
  const Json saved = project_build::parse_project_text(read_text(folder_ / "dumped.json"));
  EXPECT_TRUE(saved.contains("default_device"));
  DocumentC rebuilt;
  ASSERT_EQ(toolbox.load_document(rebuilt, (folder_ / "dumped.dmo").string()).result, 0u);
  const Json evaluated = Json::parse(eval_json(rebuilt, 0).to_json());
  ASSERT_EQ(evaluated.size(), 1u);
  EXPECT_NEAR(evaluated[0]["gizmos"][0]["params"][0]["value"][1].get<double>(), 34, 0.01);
}

// The selection follows undo: an effect whose adding was undone is not selected, and
// once a new change drops that step (releasing the effect) frames and edits go on.
TEST_F(EditWindowTest, UndoneEffectIsNoLongerSelected) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  EffectBaseC* effect = session.add_effect("X-Image");
  ASSERT_NE(effect, nullptr);
  session.select_parameter(parameter_of(effect, "Transform", "Position"));
  window.step();
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.selected_effect(), nullptr);
  EXPECT_EQ(session.selected_parameter(), nullptr);
  ASSERT_TRUE(session.add_label("start", 0));
  EXPECT_FALSE(session.undo_history().can_redo());
  EXPECT_FALSE(session.move_selected(Vector2C(5, 5)));
  window.step();
  EXPECT_EQ(session.scene().get_layer_count(), 0u);
}

// The scene chooser beside the ruler: a nested scene's layers are shown, edited, undone
// and saved like the production's.
TEST_F(EditWindowTest, NestedSceneChosenEditedAndSaved) {
  write_text(project_, R"({
  "name": "Made",
  "size": [640, 480],
  "tempo": 120,
  "length": "16b",
  "files": [{"name": "white", "path": "white.png"},
            {"name": "inset", "scene": {"name": "inset", "length": "8b", "layers": [{"name": "inside"}]}}]
}
)");
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  window.step();
  EditRectC rect;
  EXPECT_FALSE(window.control_rect("layer 0 name", rect));  // the production has no layers

  click(window, "Scene");
  click(window, "scene inset");
  ASSERT_NE(session.edited_scene(), nullptr);
  window.step();
  EXPECT_TRUE(window.control_rect("layer 0 name", rect));
  EXPECT_EQ(session.timing().length, 8 * kBeat);

  click(window, "Add layer");
  EXPECT_EQ(session.scene().get_layer_count(), 2u);
  click(window, "Undo");
  EXPECT_EQ(session.scene().get_layer_count(), 1u);
  click(window, "Redo");
  ASSERT_EQ(session.scene().get_layer_count(), 2u);
  click(window, "Save");
  EXPECT_FALSE(session.has_unsaved_changes()) << session.status();
  const Json saved = project_build::parse_project_text(read_text(project_));
  ASSERT_EQ(saved["files"][1]["scene"]["layers"].size(), 2u);
  EXPECT_EQ(saved["files"][1]["scene"]["layers"][1]["name"], "inside");  // added in front
  EXPECT_TRUE(saved["layers"].empty());

  click(window, "Scene");
  click(window, "scene Production");
  EXPECT_EQ(session.edited_scene(), nullptr);
  EXPECT_EQ(session.scene().get_layer_count(), 0u);
}

// Dragging the bar of a layer active in two stretches moves both, by whole beats.
TEST_F(EditWindowTest, DraggedSegmentMovesEveryStretch) {
  write_text(project_, R"({"length": "16b", "layers": [{"name": "twice", "stretches": [["0b", "2b"], ["4b", "6b"]]}]})");
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  window.step();
  EditRectC bar;
  ASSERT_TRUE(window.control_rect("layer 0", bar));
  const float beat = bar.width / 6.0f;
  drag(window, bar.center_x(), bar.center_y(), bar.center_x() + beat, bar.center_y());
  TimeSegmentC* segment = session.scene().get_layer(0)->get_time_segment();
  ASSERT_EQ(segment->get_key_count(), 4);
  EXPECT_EQ(segment->get_key_time(0), 1 * kBeat);
  EXPECT_EQ(segment->get_key_time(1), 3 * kBeat);
  EXPECT_EQ(segment->get_key_time(2), 5 * kBeat);
  EXPECT_EQ(segment->get_key_time(3), 7 * kBeat);
  click(window, "Undo");
  EXPECT_EQ(segment->get_key_time(0), 0);
  EXPECT_EQ(segment->get_key_time(3), 6 * kBeat);
}

TEST_F(EditWindowTest, ClosingWithUnsavedChangesAsks) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  window.step();
  click(window, "Add layer");
  ASSERT_EQ(session.scene().get_layer_count(), 1u);
  window.request_close();
  EXPECT_TRUE(window.step());
  EXPECT_TRUE(window.asking_to_close());
  window.step();  // an auto-sized popup takes its size in its second frame
  click(window, "ask Cancel");
  EXPECT_FALSE(window.asking_to_close());
  EXPECT_TRUE(window.step());
  window.request_close();
  window.step();
  window.step();
  click(window, "ask Discard");
  EXPECT_FALSE(window.step());
  // Nothing was written.
  EXPECT_FALSE(fs::exists(folder_ / "made.dmo"));
}

// A key pressed and let go before the next frame still counts: keys come from the
// window's events, not from ImGui's per-frame key state.
TEST_F(EditWindowTest, KeysOfThePlayerAndOfEditing) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  EditorWindowC window(session);
  ASSERT_EQ(window.open(), "");
  window.step();
  auto tap = [](SDL_Keycode key, Uint16 mod = KMOD_NONE) {
    for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
      SDL_Event event{};
      event.type = type;
      event.key.keysym.sym = key;
      event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
      event.key.keysym.mod = mod;
      SDL_PushEvent(&event);
    }
  };
  tap(SDLK_PAGEDOWN);
  tap(SDLK_RIGHT);
  window.step();
  EXPECT_EQ(session.playhead(), 5 * kBeat);  // a bar of four beats and a beat
  tap(SDLK_END);
  window.step();
  EXPECT_EQ(session.playhead(), 16 * kBeat - 1);
  tap(SDLK_HOME);
  window.step();
  EXPECT_EQ(session.playhead(), 0);
  ASSERT_TRUE(session.add_layer("one"));
  tap(SDLK_z, KMOD_LCTRL);
  window.step();
  EXPECT_EQ(session.scene().get_layer_count(), 0u);
  tap(SDLK_z, KMOD_LCTRL | KMOD_LSHIFT);
  window.step();
  EXPECT_EQ(session.scene().get_layer_count(), 1u);
  tap(SDLK_s, KMOD_LCTRL);
  window.step();
  EXPECT_TRUE(fs::exists(folder_ / "made.dmo")) << session.status();
  EXPECT_FALSE(session.has_unsaved_changes());
  tap(SDLK_SPACE);
  window.step();
  EXPECT_TRUE(session.playing());
  tap(SDLK_SPACE);
  window.step();
  // L loops the top layer's segment playing now: a layer from beat 4 to 6.
  ASSERT_TRUE(session.trim_layer(0, 4 * kBeat, 6 * kBeat));
  session.seek(5 * kBeat);
  tap(SDLK_l);
  window.step();
  ASSERT_TRUE(session.loop().has_value());
  session.seek(7 * kBeat);
  EXPECT_EQ(session.playhead(), 4 * kBeat);
  tap(SDLK_l);
  window.step();
  EXPECT_FALSE(session.loop().has_value());
}

TEST_F(EditWindowTest, OutsideChangeReloadsAtThePlayhead) {
  EditSessionC session;
  ASSERT_EQ(session.open(project_.string(), options_), "");
  session.seek(3 * kBeat);
  std::string text = read_text(project_);
  text.replace(text.find("\"Made\""), 6, "\"Remade\"");
  write_text(project_, text);
  // The watch counts a change once the files stayed the same for one more look.
  bool reloaded = false;
  for (int i = 0; i < 200 && !reloaded; ++i) {
    usleep(10000);
    reloaded = session.poll_outside_change();
  }
  ASSERT_TRUE(reloaded) << session.reload_error();
  EXPECT_STREQ(session.scene().get_name(), "Remade");
  EXPECT_EQ(session.playhead(), 3 * kBeat);
  EXPECT_FALSE(session.undo_history().can_undo());
}

}  // namespace
