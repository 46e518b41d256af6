// What the editor saves builds what it showed: for each document of a table (keys with
// a Kochanek-Bartels shape, layers and effects active in several stretches, a document
// opened as it is), edited in korv edit and saved in the short form, the saved text
// builds a document whose `korv dump --json` and `korv eval` equal the edited one's.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "animation/effects/effect_base.h"
#include "animation/files/file_handle.h"
#include "animation/gizmos/gizmo_base.h"
#include "animation/keys/controller.h"
#include "animation/keys/time_segment.h"
#include "animation/keys/value_key.h"
#include "animation/params/parameter_base.h"
#include "engine/document/document_writer.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "engine/files/file_list.h"
#include "tests/support/process_run.h"
#include "tools/korv/edit_session.h"

namespace fs = std::filesystem;

namespace {

// Two pictures, a layer on twice with an effect on twice inside it, and a logo whose
// position is keyed with shaped keys. A beat is 1024 ticks.
const char* const kStretches = R"({
  "name": "stretched",
  "size": [640, 480],
  "tempo": 120,
  "length": "16b",
  "files": [{"name": "white", "path": "pictures/white.png"}, {"name": "logo", "path": "pictures/logo.png"}],
  "layers": [
    {"name": "flash", "stretches": [["0b", "2b"], ["4b", "6b"], ["9b", "10b"]], "effects": [
      {"class": "X-Image", "name": "white", "stretches": [[0, "1b"], ["4b", 4608]], "params": {
        "Transform": {"Position": [320, 240], "Size": [640, 480]},
        "Image": {"Image": "white"}}}]},
    {"name": "logo", "effects": [
      {"class": "X-Image", "name": "logo", "params": {
        "Transform": {"Size": [128, 64], "Position": {"keys": [
          ["0b", [100, 100], "smooth", {"tension": 0.5}],
          ["4b", [300, 200]],
          ["8b", [500, 100], "smooth", {"continuity": -0.5, "bias": 0.25}],
          ["12b", [200, 300], {"tension": -0.75}]]}},
        "Image": {"Image": "logo"}}}]}
  ]
}
)";

// The same without shapes or stretches: what the editor changes from.
const char* const kPlain = R"({
  "name": "plain",
  "size": [640, 480],
  "tempo": 120,
  "length": "16b",
  "files": [{"name": "logo", "path": "pictures/logo.png"}],
  "layers": [
    {"name": "logo", "effects": [
      {"class": "X-Image", "name": "logo", "params": {
        "Transform": {"Size": [128, 64], "Position": [100, 100]},
        "Image": {"Image": "logo"}}}]}
  ]
}
)";

// A nested scene of its own size and length holding a logo, shown through a picture of
// it on the production's one layer.
const char* const kNested = R"({
  "name": "nesting",
  "size": [640, 480],
  "tempo": 120,
  "length": "16b",
  "files": [
    {"name": "logo", "path": "pictures/logo.png"},
    {"name": "inset", "scene": {"name": "inset", "size": [320, 240], "length": "8b", "layers": [
      {"name": "inner logo", "effects": [
        {"class": "X-Image", "name": "inner", "params": {
          "Transform": {"Position": [160, 120], "Size": [128, 64]},
          "Image": {"Image": "logo"}}}]}]}},
    {"name": "inset picture", "image_of": "inset"}
  ],
  "layers": [
    {"name": "shown", "effects": [
      {"class": "X-Image", "name": "picture", "params": {
        "Transform": {"Position": [320, 240], "Size": [320, 240]},
        "Image": {"Image": "inset picture"}}}]}
  ]
}
)";

const std::int32_t kBeat = 1024;

// The nested scene of that name, edited from now on.
bool edit_nested(EditSessionC& session, const std::string& name) {
  for (FileHandleC* nested : session.nested_scenes()) {
    if (session.edit_scene(nested) && name == session.scene().get_name()) {
      return true;
    }
  }
  return false;
}

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

EffectBaseC* effect_named(SceneC& scene, const std::string& name) {
  for (u32 l = 0; l < scene.get_layer_count(); ++l) {
    for (u32 e = 0; e < scene.get_layer(l)->get_effect_count(); ++e) {
      if (name == scene.get_layer(l)->get_effect(e)->get_name()) {
        return scene.get_layer(l)->get_effect(e);
      }
    }
  }
  return nullptr;
}

ParameterBaseC* parameter_named(EffectBaseC* effect, const std::string& name) {
  for (std::int32_t g = 0; effect != nullptr && g < effect->get_gizmo_count(); ++g) {
    for (std::int32_t p = 0; p < effect->get_gizmo(g)->get_parameter_count(); ++p) {
      if (name == effect->get_gizmo(g)->get_parameter(p)->get_name()) {
        return effect->get_gizmo(g)->get_parameter(p);
      }
    }
  }
  return nullptr;
}

// Selects the logo, as a click on it does, and gives its parameter of that name.
ParameterBaseC* logo_parameter(EditSessionC& session, const char* name) {
  EffectBaseC* logo = effect_named(session.scene(), "logo");
  session.select_effect(logo);
  return parameter_named(logo, name);
}

ParameterBaseC* logo_position(EditSessionC& session) { return logo_parameter(session, "Position"); }

struct SavedCaseC {
  const char* name;
  const char* text;
  // The edit; false when it could not be made.
  std::function<bool(EditSessionC&)> edit;
  // Pieces the saved text holds and does not hold.
  std::vector<std::string> saved_has;
  std::vector<std::string> saved_lacks;
};

void PrintTo(const SavedCaseC& c, std::ostream* out) { *out << c.name; }

// What korv printed of a document, less the lines naming the document's own file.
std::string without_file_name(const std::string& text, const fs::path& document) {
  std::string kept;
  for (const std::string& line : e2e::text_lines(text)) {
    if (line.find(document.filename().string()) == std::string::npos) {
      kept += line + "\n";
    }
  }
  return kept;
}

const std::vector<SavedCaseC>& saved_cases() {
  static const std::vector<SavedCaseC> cases = {
      {"keys shaped in the editor", kPlain,
       [](EditSessionC& s) {
         ParameterBaseC* position = logo_position(s);
         s.seek(0);
         if (!s.set_key(position)) return false;
         s.seek(4 * kBeat);
         EditValueC value = read_value(position, 4 * kBeat);
         value.numbers = {400.0f, 250.0f, 0.0f, 0.0f};
         s.set_keying(true);
         if (!s.set_value(position, value)) return false;
         s.seek(8 * kBeat);
         value.numbers = {150.0f, 350.0f, 0.0f, 0.0f};
         if (!s.set_value(position, value)) return false;
         return s.set_key_tcb(position, 1, 0.5f, -0.25f, 0.75f) &&
                s.set_key_tcb(position, 2, -1.0f, 0.0f, 0.125f);
       },
       {R"({"tension":0.5,"continuity":-0.25,"bias":0.75})", R"({"tension":-1,"bias":0.125})"},
       {}},
      {"shapes as written, another value changed", kStretches,
       [](EditSessionC& s) {
         ParameterBaseC* size = logo_parameter(s, "Size");
         EditValueC value = read_value(size, 0);
         value.numbers[0] = 256.0f;
         return s.set_value(size, value);
       },
       {R"(["0b",[100,100],"smooth",{"tension":0.5}])", R"(["12b",[200,300],{"tension":-0.75}])",
        R"("stretches":[["0b","2b"],["4b","6b"],["9b","10b"]])"},
       {}},
      {"a shape taken back to none", kStretches,
       [](EditSessionC& s) { return s.set_key_tcb(logo_position(s), 0, 0.0f, 0.0f, 0.0f); },
       {R"(["0b",[100,100],"smooth"])"}, {R"({"tension":0.5})"}},
      {"stretches moved", kStretches,
       [](EditSessionC& s) {
         return s.move_layer(0, 2 * kBeat) && s.move_effect(effect_named(s.scene(), "white"), kBeat / 2);
       },
       {R"("stretches":[["2b","4b"],["6b","8b"],["11b","12b"]])", R"("stretches":[[512,1536],[4608,"5b"]])"},
       {}},
      {"stretches trimmed to one", kStretches,
       [](EditSessionC& s) {
         return s.trim_layer(0, kBeat, 7 * kBeat) &&
                s.trim_effect(effect_named(s.scene(), "white"), 0, 3 * kBeat);
       },
       {R"("name":"flash","from":"1b","to":"7b")", R"("name":"white","to":"3b")"}, {"stretches"}},
      {"a nested scene's layers edited", kNested,
       [](EditSessionC& s) {
         if (!edit_nested(s, "inset")) return false;
         EffectBaseC* inner = effect_named(s.scene(), "inner");
         s.select_effect(inner);
         ParameterBaseC* position = parameter_named(inner, "Position");
         s.seek(0);
         if (!s.set_key(position)) return false;
         s.seek(3 * kBeat);
         s.set_keying(true);
         EditValueC value = read_value(position, 3 * kBeat);
         value.numbers[0] = 40.0f;
         if (!s.set_value(position, value) || !s.set_key_tcb(position, 1, 0.25f, 0.0f, 0.0f)) return false;
         if (!s.trim_layer(0, kBeat, 6 * kBeat) || !s.add_label("turn", 2 * kBeat)) return false;
         s.select_layer(0);
         return s.add_effect("X-Image") != nullptr && s.rename_effect(s.selected_effect(), "added inside");
       },
       {R"("name":"inner logo","from":"1b","to":"6b","effects":[{"class":"X-Image","name":"added inside"})",
        R"(["3b",[40,120],"smooth",{"tension":0.25}])", R"("labels":{"turn":"2b"})"},
       {R"("name":"added inside","class")"}},
      {"a nested scene added and filled", kNested,
       [](EditSessionC& s) {
         FileHandleC* added = nullptr;
         if (!s.add_nested_scene("second", &added).empty() || !s.edit_scene(added)) return false;
         if (s.add_effect("X-Image") == nullptr) return false;
         EffectBaseC* effect = s.selected_effect();
         EditValueC size = read_value(parameter_named(effect, "Size"), 0);
         size.numbers = {64.0f, 32.0f, 0.0f, 0.0f};
         return s.rename_effect(effect, "in the second") && s.set_value(parameter_named(effect, "Size"), size);
       },
       {R"({"name":"second","scene":{"name":"second","size":[640,480],"tempo":120,"length":"16b",)",
        R"("name":"in the second","params":{"Transform":{"Size":[64,32]}})"},
       {}},
  };
  return cases;
}

class EditRoundTripTest : public ::testing::TestWithParam<SavedCaseC> {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("edit_round_trip_" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::copy(fs::path(KORV_SOURCE_DIR) / "content/kelp4/pictures", folder_ / "pictures",
             fs::copy_options::recursive);
    options_.offscreen = true;
    options_.with_sound = false;
    options_.module_folder = KORV_BIN_DIR;
    options_.window_width = 320;
    options_.window_height = 240;
  }
  void TearDown() override { fs::remove_all(folder_); }

  e2e::ProcessResultC korv(const std::vector<std::string>& arguments) {
    return e2e::run_process(folder_, KORV_BIN_DIR "/korv", arguments, e2e::headless_env());
  }

  // The two documents read the same: dumped, and evaluated at times inside and
  // outside every stretch.
  void expect_same_documents(const fs::path& edited, const fs::path& rebuilt) {
    const e2e::ProcessResultC edited_dump = korv({"dump", "--json", edited.string()});
    const e2e::ProcessResultC rebuilt_dump = korv({"dump", "--json", rebuilt.string()});
    ASSERT_EQ(edited_dump.exit_code, 0) << edited_dump.err;
    ASSERT_EQ(rebuilt_dump.exit_code, 0) << rebuilt_dump.err;
    EXPECT_EQ(without_file_name(edited_dump.out, edited), without_file_name(rebuilt_dump.out, rebuilt));
    for (const std::int32_t at : {0, 512, 1536, 2 * kBeat + 100, 4 * kBeat + 300, 5 * kBeat, 6 * kBeat + 1,
                                  9 * kBeat + 512, 11 * kBeat, 13 * kBeat}) {
      const e2e::ProcessResultC a = korv({"eval", edited.string(), "--at", std::to_string(at)});
      const e2e::ProcessResultC b = korv({"eval", rebuilt.string(), "--at", std::to_string(at)});
      ASSERT_EQ(a.exit_code, 0) << a.err;
      EXPECT_EQ(without_file_name(a.out, edited), without_file_name(b.out, rebuilt)) << "at " << at;
    }
  }

  fs::path folder_;
  EditOptionsC options_;
};

// Edited in the editor and saved: the text builds the document as edited.
TEST_P(EditRoundTripTest, SavedTextBuildsTheEditedDocument) {
  const SavedCaseC& c = GetParam();
  const fs::path project = folder_ / "project.json";
  write_text(project, c.text);
  EditSessionC session;
  ASSERT_EQ(session.open(project.string(), options_), "");
  ASSERT_TRUE(c.edit(session)) << session.status();
  const std::vector<std::uint8_t> edited = write_document_to_memory(session.document());
  ASSERT_FALSE(edited.empty());
  std::ofstream(folder_ / "edited.dmo", std::ios::binary)
      .write(reinterpret_cast<const char*>(edited.data()), static_cast<std::streamsize>(edited.size()));
  ASSERT_EQ(session.save(), "") << session.status();

  const std::string saved = read_text(project);
  const std::string compact = project_build::parse_project_text(saved).dump();
  for (const std::string& piece : c.saved_has) {
    EXPECT_NE(compact.find(piece), std::string::npos) << piece << " in\n" << saved;
  }
  for (const std::string& piece : c.saved_lacks) {
    EXPECT_EQ(compact.find(piece), std::string::npos) << piece << " in\n" << saved;
  }
  expect_same_documents(folder_ / "edited.dmo", folder_ / "project.dmo");
}

INSTANTIATE_TEST_SUITE_P(Documents, EditRoundTripTest, ::testing::ValuesIn(saved_cases()),
                         [](const testing::TestParamInfo<SavedCaseC>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c) {
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           }
                           return name;
                         });

// A document opened as it is has no text to keep: what the editor writes beside it
// says its shapes and stretches in full and builds the very document.
TEST_F(EditRoundTripTest, DocumentOpenedAsItIsSavesItsShapesAndStretches) {
  write_text(folder_ / "project.json", kStretches);
  const e2e::ProcessResultC built = korv({"build", "project.json", "-o", "shown.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  EditSessionC session;
  ASSERT_EQ(session.open((folder_ / "shown.dmo").string(), options_), "");
  ASSERT_TRUE(session.rename_layer(1, "the logo")) << session.status();
  ASSERT_EQ(session.save(), "") << session.status();
  const std::string compact = project_build::parse_project_text(read_text(folder_ / "shown.json")).dump();
  EXPECT_NE(compact.find(R"("stretches":[["0b","2b"],["4b","6b"],["9b","10b"]])"), std::string::npos) << compact;
  EXPECT_NE(compact.find(R"({"continuity":-0.5,"bias":0.25})"), std::string::npos) << compact;
  const e2e::ProcessResultC rebuilt = korv({"build", "shown.json", "-o", "rebuilt.dmo"});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
  expect_same_documents(folder_ / "shown.dmo", folder_ / "rebuilt.dmo");
}

// The same for a document with a nested scene and a picture of it: the text makes them
// again, with the nested scene's layers, and the document they build is the one shown.
TEST_F(EditRoundTripTest, DocumentOpenedAsItIsSavesItsNestedScenes) {
  write_text(folder_ / "project.json", kNested);
  const e2e::ProcessResultC built = korv({"build", "project.json", "-o", "shown.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  EditSessionC session;
  ASSERT_EQ(session.open((folder_ / "shown.dmo").string(), options_), "");
  ASSERT_TRUE(edit_nested(session, "inset"));
  ASSERT_TRUE(session.rename_layer(0, "renamed inside")) << session.status();
  ASSERT_EQ(session.save(), "") << session.status();
  const std::string compact = project_build::parse_project_text(read_text(folder_ / "shown.json")).dump();
  EXPECT_NE(compact.find(R"({"name":"inset","scene":{"name":"inset","size":[320,240],"tempo":120,"length":"8b",)"),
            std::string::npos)
      << compact;
  EXPECT_NE(compact.find(R"("layers":[{"name":"renamed inside","effects":[{"class":"X-Image","name":"inner",)"),
            std::string::npos)
      << compact;
  EXPECT_NE(compact.find(R"({"name":"inset picture","image_of":"inset"})"), std::string::npos) << compact;
  const e2e::ProcessResultC rebuilt = korv({"build", "shown.json", "-o", "rebuilt.dmo"});
  ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
  expect_same_documents(folder_ / "shown.dmo", folder_ / "rebuilt.dmo");
}

// Editing a nested scene is undone as the production's editing is: the text and the
// scene read as before, and a removed nested scene leaves the production edited.
TEST_F(EditRoundTripTest, NestedSceneEditsUndoAndTheSceneGoes) {
  const fs::path project = folder_ / "project.json";
  write_text(project, kNested);
  EditSessionC session;
  ASSERT_EQ(session.open(project.string(), options_), "");
  const std::string before = session.short_form_text();
  ASSERT_EQ(session.nested_scenes().size(), 1u);
  ASSERT_TRUE(edit_nested(session, "inset"));
  EXPECT_EQ(session.timing().length, 8 * kBeat);
  ASSERT_EQ(session.scene().get_layer_count(), 1u);
  EXPECT_STREQ(session.scene().get_layer(0)->get_name(), "inner logo");

  ASSERT_TRUE(session.rename_layer(0, "renamed inside"));
  ASSERT_TRUE(session.add_layer("another inside"));
  EXPECT_EQ(session.scene().get_layer_count(), 2u);
  EXPECT_NE(session.short_form_text().find("renamed inside"), std::string::npos);
  ASSERT_TRUE(session.undo());
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.scene().get_layer_count(), 1u);
  EXPECT_STREQ(session.scene().get_layer(0)->get_name(), "inner logo");
  EXPECT_EQ(session.short_form_text(), before);
  ASSERT_TRUE(session.redo());
  EXPECT_STREQ(session.scene().get_layer(0)->get_name(), "renamed inside");

  // Back to the production: its own layer.
  ASSERT_TRUE(session.edit_scene(nullptr));
  EXPECT_EQ(session.edited_scene(), nullptr);
  EXPECT_STREQ(session.scene().get_layer(0)->get_name(), "shown");
  EXPECT_FALSE(session.edit_scene(session.document().get_file_list()->get_file(0)));  // a picture

  // A nested scene the editor added, edited, and its adding undone: the production's
  // scene is edited again.
  FileHandleC* added = nullptr;
  ASSERT_EQ(session.add_nested_scene("brief", &added), "");
  ASSERT_TRUE(session.edit_scene(added));
  ASSERT_TRUE(session.add_layer("in brief"));
  ASSERT_TRUE(session.undo());
  ASSERT_TRUE(session.undo());
  EXPECT_EQ(session.edited_scene(), nullptr);
  EXPECT_STREQ(session.scene().get_layer(0)->get_name(), "shown");
}

// The editor reloads a project changed outside on the nested scene it was editing.
TEST_F(EditRoundTripTest, ReloadKeepsTheNestedSceneEdited) {
  const fs::path project = folder_ / "project.json";
  write_text(project, kNested);
  EditSessionC session;
  ASSERT_EQ(session.open(project.string(), options_), "");
  ASSERT_TRUE(edit_nested(session, "inset"));
  std::string text = kNested;
  text.replace(text.find("\"inner logo\""), 12, "\"outer logo\"");
  write_text(project, text);
  // The watch counts a change once the files stayed the same for one more look.
  bool reloaded = false;
  for (int i = 0; i < 200 && !reloaded; ++i) {
    usleep(10000);
    reloaded = session.poll_outside_change();
  }
  ASSERT_TRUE(reloaded) << session.reload_error();
  ASSERT_NE(session.edited_scene(), nullptr);
  EXPECT_STREQ(session.scene().get_layer(0)->get_name(), "outer logo");
}

// Kelp4's project text, opened and saved unchanged, builds byte for byte the document
// the build made of it.
TEST_F(EditRoundTripTest, Kelp4SavedUnchangedBuildsTheSameBytes) {
  fs::remove_all(folder_);
  fs::copy(fs::path(KORV_SOURCE_DIR) / "content/kelp4", folder_, fs::copy_options::recursive);
  const std::string original = read_text(folder_ / "kelp4.json");
  {
    EditSessionC session;
    ASSERT_EQ(session.open((folder_ / "kelp4.json").string(), options_), "");
    ASSERT_EQ(session.save(), "") << session.status();
  }
  EXPECT_EQ(read_text(folder_ / "kelp4.json"), original);
  const e2e::ProcessResultC built = korv({"build", "kelp4.json", "-o", "again.dmo"});
  ASSERT_EQ(built.exit_code, 0) << built.err;
  const std::string again = read_text(folder_ / "again.dmo");
  const std::string made = read_text(KELP4_DOCUMENT);
  ASSERT_FALSE(made.empty());
  EXPECT_TRUE(again == made) << "the document differs: " << again.size() << " and " << made.size() << " bytes";
}

}  // namespace
