#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "animation/keys/controller.h"
#include "animation/keys/value_key.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/time/time_base.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "tests/wzr/effect/test_image.h"
#include "tests/wzr/test_import_interface.h"
#include "wzr/attributes/attribute_builder.h"
#include "wzr/attributes/attribute_state.h"
#include "wzr/effect/wzr_player_desc.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/gizmos/ca_gizmo.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/importer/wzr_importer_desc.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"
#include "wzr/scene/scene_item.h"
#include "wzr/text/scene_file.h"

namespace fs = std::filesystem;

namespace {

const fs::path kFixture = fs::path(KORV_SOURCE_DIR) / "tests" / "fixtures" / "wzr" / "custom_attributes.wzr";

std::string fixture_text() {
  std::ifstream in(kFixture, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// An import interface whose handles carry an image importer, so file parameters
// (filtered to image importers) accept them.
class ImageImportInterfaceC : public ImportInterfaceC {
 public:
  FileHandleC* request_file(const char* path, const SuperClassIdC&, const ClassIdentifierC&) override {
    requests.emplace_back(path);
    if (std::string(path).ends_with(".missing")) {
      return nullptr;
    }
    images.emplace_back(new wzrtest::TestImageC(std::array<std::uint8_t, 4>{1, 2, 3, 4}));
    handles.emplace_back(FileHandleC::create_new(images.back().get(), 0));
    return handles.back().get();
  }
  void importer_created(ImportableBaseC*, std::int32_t) override {}

  std::vector<std::string> requests;
  std::vector<ModulePtr<wzrtest::TestImageC>> images;
  std::vector<ModulePtr<FileHandleC>> handles;
};

class CustomAttributesTest : public ::testing::Test {
 protected:
  void SetUp() override { setenv("KORV_BATCH", "1", 1); }

  // Reads text; the messages of the read are kept in messages.
  std::unique_ptr<WzrSceneC> read(const std::string& text, ImportInterfaceC* host = nullptr) {
    SceneFileC file(state);
    EXPECT_TRUE(file.read_text(text, host));
    messages = file.get_messages();
    return file.take_scene();
  }
  bool has_message(const std::string& part) const {
    for (const std::string& m : messages) {
      if (m.find(part) != std::string::npos) return true;
    }
    return false;
  }

  std::vector<std::string> messages;
  // The state of the module the test reads with, fresh for each test.
  WzrModuleStatePtr state = make_wzr_module_state();
};

std::string helper_with(const std::string& attributes) {
  return "*HELPEROBJECT {\n*NODE_NAME \"Dummy01\"\n*CUSTOM_ATTRIBUTES {\n" + attributes + "}\n}\n";
}

std::string scene_with(const std::string& body) {
  return "*3DSMAX_ASCIIEXPORT 200\n*SCENE {\n*SCENE_FIRSTFRAME 0\n*SCENE_LASTFRAME 100\n"
         "*SCENE_FRAMESPEED 30\n*SCENE_TICKSPERFRAME 160\n}\n" +
         body;
}

// A scene file under the test's temporary folder whose one attribute has a key at scene
// tick 4800: frame 30 at 30 frames a second, one second on. Its path.
std::string write_keyed_attribute_scene(const std::string& name) {
  const std::string path = std::string(::testing::TempDir()) + name;
  std::ofstream(path, std::ios::binary) << scene_with(helper_with(
      "*CA_NAME \"a\" {\n*CONTROL_FLOAT_LINEAR {\n*CONTROL_FLOAT_KEY 4800 1\n}\n}\n"));
  return path;
}

TEST_F(CustomAttributesTest, FixtureGivesEveryTypeItsParameter) {
  if (!fs::exists(kFixture)) {
    GTEST_SKIP() << "no fixture at " << kFixture;
  }
  ImageImportInterfaceC host;
  std::unique_ptr<WzrSceneC> scene = read(fixture_text(), &host);
  ASSERT_EQ(scene->roots.size(), 2u);
  SceneObjectC* node = scene->roots[1].get();
  ASSERT_EQ(node->get_name(), "Controls");
  // The INODE attribute is dropped; the others keep file order with ids 0, 1, 2...
  const char* const names[] = {"speed", "count", "shape", "visible", "glow", "picture"};
  const i32 types[] = {PARAM_TYPE_FLOAT, PARAM_TYPE_INT, PARAM_TYPE_INT,
                       PARAM_TYPE_INT,   PARAM_TYPE_COLOR, PARAM_TYPE_FILE};
  const i32 styles[] = {1, 1, 2, 2, 16, 8};
  ASSERT_EQ(node->get_custom_attribute_count(), 6);
  CAGizmoC* gizmo = node->get_custom_attributes();
  ASSERT_NE(gizmo, nullptr);
  EXPECT_STREQ(gizmo->get_name(), "Controls");
  for (i32 i = 0; i < 6; ++i) {
    ParameterBaseC* parameter = node->get_attrib(i);
    EXPECT_STREQ(parameter->get_name(), names[i]);
    EXPECT_EQ(parameter->get_type(), types[i]) << names[i];
    EXPECT_EQ(parameter->get_style(), styles[i]) << names[i];
    EXPECT_EQ(parameter->get_id(), i);
    EXPECT_EQ(parameter->get_parent(), gizmo);
    EXPECT_NE(parameter->get_flags() & PARAM_FLAG_ANIMATABLE, 0u) << names[i];
  }
  // Found by name ignoring case, and only with the type asked for.
  EXPECT_EQ(node->find_custom_attribute("GLOW"), 4);
  EXPECT_EQ(node->find_custom_attribute("target"), -1);
  EXPECT_EQ(node->find_attribute("Speed", PARAM_TYPE_FLOAT), 0);
  EXPECT_EQ(node->find_attribute("speed", PARAM_TYPE_INT), -1);

  // Without *CA_TYPE: a float with the 0.01 step, not clamped.
  auto* speed = static_cast<FloatParamC*>(node->get_attrib(0));
  EXPECT_FLOAT_EQ(speed->get_increment(), 0.01f);
  EXPECT_FALSE(speed->is_clamped());
  // An int without names: truncated value, step 1, not clamped.
  auto* count = static_cast<IntParamC*>(node->get_attrib(1));
  EXPECT_FALSE(count->is_clamped());
  EXPECT_EQ(count->get_label_count(), 0);
  // Named choices: range 1..3 with the names as labels.
  auto* shape = static_cast<IntParamC*>(node->get_attrib(2));
  EXPECT_TRUE(shape->is_clamped());
  EXPECT_EQ(shape->get_min(), 1);
  EXPECT_EQ(shape->get_max(), 3);
  ASSERT_EQ(shape->get_label_count(), 3);
  EXPECT_STREQ(shape->get_label_name(0), "circle");
  EXPECT_STREQ(shape->get_label_name(2), "star");
  EXPECT_EQ(shape->get_label_value(2), 3);
  // "type_bool" in any case: false/true labels, 0..1.
  auto* visible = static_cast<IntParamC*>(node->get_attrib(3));
  ASSERT_EQ(visible->get_label_count(), 2);
  EXPECT_STREQ(visible->get_label_name(0), "false");
  EXPECT_STREQ(visible->get_label_name(1), "true");
  EXPECT_EQ(visible->get_max(), 1);
  // The map's handle through the import interface.
  auto* picture = static_cast<FileParamC*>(node->get_attrib(5));
  ASSERT_EQ(host.requests.size(), 1u);
  EXPECT_EQ(host.requests[0], "maps\\flare.png");
  EXPECT_EQ(picture->get_file(0), host.handles[0].get());
  EXPECT_EQ(picture->get_super_class_filter(), SuperClassIdC(SUPERCLASS_IMAGE_IMPORTER));

  // Cameras and lights carry theirs.
  ASSERT_EQ(scene->cameras.size(), 1u);
  EXPECT_EQ(scene->cameras[0]->find_custom_attribute("shake"), 0);
  ASSERT_EQ(scene->lights.size(), 1u);
  float flicker = 0.0f;
  EXPECT_TRUE(scene->lights[0]->read_attribute(0, 0, flicker));
  EXPECT_FLOAT_EQ(flicker, 0.1f);
}

TEST_F(CustomAttributesTest, KeysLandOnDocumentTicksWithTheirFlags) {
  if (!fs::exists(kFixture)) {
    GTEST_SKIP() << "no fixture at " << kFixture;
  }
  std::unique_ptr<WzrSceneC> scene = read(fixture_text());
  SceneObjectC* node = scene->roots[1].get();
  // 30 frames per second of 160 ticks: scene tick 4800 is frame 30, one second, 2048
  // ticks at the default 120 beats per minute and subdivision 4.
  struct Case {
    i32 attribute;
    u32 flags;          // of every key
    i32 times[3];       // document ticks of the keys
    i32 key_count;
  };
  const Case cases[] = {
      {0, KEY_SMOOTH, {0, 2048, 4096}, 3},  // TCB float keys are smooth
      {1, KEY_LINEAR, {0, 2048, 0}, 2},     // linear block
      {2, KEY_LINEAR, {0, 2048, 0}, 2},     // named choices step linearly, whatever the block
      {3, KEY_HOLD, {0, 1365, 2730}, 3},    // bools hold
      {4, KEY_LINEAR, {0, 2048, 0}, 2},     // colour keys
  };
  for (const Case& c : cases) {
    ParameterBaseC* parameter = node->get_attrib(c.attribute);
    SCOPED_TRACE(parameter->get_name());
    EXPECT_NE(parameter->get_flags() & PARAM_FLAG_ANIMATED, 0u);
    ControllerC* controller = parameter->get_controller();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->get_type(), find_param_type(parameter->get_type())->controller_type);
    ASSERT_EQ(controller->get_key_count(), c.key_count);
    for (i32 k = 0; k < c.key_count; ++k) {
      EXPECT_EQ(controller->get_key(k)->get_time(), c.times[k]) << k;
      EXPECT_EQ(controller->get_key(k)->get_flags(), c.flags) << k;
    }
  }
  // Values between keys: the bool holds, the float follows its keys, the colour blends.
  i32 visible = -1;
  ASSERT_TRUE(node->read_attribute(3, 1364, visible));
  EXPECT_EQ(visible, 1);
  ASSERT_TRUE(node->read_attribute(3, 1366, visible));
  EXPECT_EQ(visible, 0);
  float speed = 0.0f;
  ASSERT_TRUE(node->read_attribute(0, 2048, speed));
  EXPECT_FLOAT_EQ(speed, 3.0f);
  ColorC glow;
  ASSERT_TRUE(node->read_attribute(4, 1024, glow));
  EXPECT_NEAR(glow.r, 0.5f, 1e-4f);
  EXPECT_NEAR(glow.b, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(glow.a, 1.0f);
  i32 count = 0;
  ASSERT_TRUE(node->read_attribute(1, 1024, count));
  EXPECT_EQ(count, 12);
  // A reader of another type reads nothing.
  EXPECT_FALSE(node->read_attribute(0, 0, count));
  EXPECT_FALSE(node->read_attribute(99, 0, speed));
}

TEST_F(CustomAttributesTest, KeyTimesFollowTheModuleTimeBase) {
  struct Case {
    const char* what;
    SceneTimingC timing;
    i32 bpm;
    i32 key_time;
    i32 ticks;
  };
  const Case cases[] = {
      {"frame 30 at 30 fps", {30, 160, 0}, 120, 4800, 2048},
      {"partial frames are cut", {30, 160, 0}, 120, 4879, 2048},
      {"counted from the first frame", {30, 160, 10}, 120, 1600 + 4800, 2048},
      {"before the first frame", {30, 160, 10}, 120, 0, -682},
      {"the document's tempo", {30, 160, 0}, 60, 4800, 1024},
      {"no ticks per frame", {30, 0, 0}, 120, 4800, 0},
      {"no frame speed", {0, 160, 0}, 120, 4800, 0},
      {"beyond the tick range", {1, 1, 0}, 120, 2000000000, 2147483647},
  };
  for (const Case& c : cases) {
    TimeBaseC time_base(c.bpm, 4, 2);
    EXPECT_EQ(attribute_key_ticks(c.key_time, c.timing, time_base), c.ticks) << c.what;
  }
}

TEST_F(CustomAttributesTest, EachBlockBeforeAnyPlayerWarnsOnce) {
  const std::string block = "*CA_NAME \"a\" {\n*CA_VALUE 1\n}\n";
  const std::string text = scene_with(helper_with(block) + helper_with(block) + helper_with(block));
  read(text);
  EXPECT_EQ(state->attributes.get_warning_count(), 3);
  // Once a player effect has started, reading is silent and uses its tempo.
  state->player_time.note_player_initialized(TimeBaseC(60, 4, 2));
  const std::string keyed =
      "*CA_NAME \"a\" {\n*CONTROL_FLOAT_LINEAR {\n*CONTROL_FLOAT_KEY 4800 1\n}\n}\n";
  std::unique_ptr<WzrSceneC> scene = read(scene_with(helper_with(keyed)));
  EXPECT_EQ(state->attributes.get_warning_count(), 3);
  EXPECT_EQ(scene->roots[0]->get_attrib(0)->get_controller()->get_key(0)->get_time(), 1024);
}

// The classes a module's descriptors create share that module's state and no other's: a
// player effect started in one module silences and times the attribute reads of that
// module's importers only.
TEST_F(CustomAttributesTest, ClassesOfOneModuleShareItsStateAndNoOther) {
  const std::string path = write_keyed_attribute_scene("attributes_two_modules.wzr");
  WzrImporterDescC importer_desc(state);
  WzrPlayerDescC player_desc(state);
  WzrImporterDescC other_module;
  ModulePtr<WzrPlayerEffectC> effect(static_cast<WzrPlayerEffectC*>(player_desc.create()));
  TimeBaseC document(60, 4, 2);
  effect->initialize(1, nullptr, &document);

  struct Case {
    const char* what;
    PluginClass::ClassDescC* desc;
    std::int32_t warnings;
    std::int32_t key_time;
  };
  const Case cases[] = {
      {"the started module", &importer_desc, 0, 1024},
      {"another module", &other_module, 1, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ModulePtr<WzrImporterC> importer(static_cast<WzrImporterC*>(c.desc->create()));
    ASSERT_TRUE(importer->load_file(path.c_str(), nullptr));
    EXPECT_EQ(importer->get_module_state().attributes.get_warning_count(), c.warnings);
    EXPECT_EQ(importer->get_scenegraphitem(0)->get_attrib(0)->get_controller()->get_key(0)->get_time(),
              c.key_time);
    // The importers it creates in turn belong to the same module.
    ModulePtr<WzrImporterC> made(importer->create());
    EXPECT_EQ(&made->get_module_state(), &importer->get_module_state());
  }
  std::remove(path.c_str());
}

// An importer reads a scene's attribute keys with the time base the host handed its
// initialize, once a player effect of its module has started; before that, with the
// module's initial settings (and a warning), whatever the importer was handed, as every
// read before a player has always done.
TEST_F(CustomAttributesTest, AnImporterReadsWithTheTimeBaseItWasHanded) {
  const std::string path = write_keyed_attribute_scene("attributes_time_base.wzr");
  WzrImporterDescC importer_desc(state);
  WzrPlayerDescC player_desc(state);
  // Reading again takes the file's attributes, so each read shows its own key times.
  state->attributes.set_reload_setting(ReloadSetting::replace);
  const auto key_time = [&](WzrImporterC& importer) {
    EXPECT_TRUE(importer.load_file(path.c_str(), nullptr));
    return importer.get_scenegraphitem(0)->get_attrib(0)->get_controller()->get_key(0)->get_time();
  };
  TimeBaseC slow(60, 4, 2);
  TimeBaseC fast(90, 4, 2);
  TimeBaseC started(120, 8, 2);

  // Before any player started: the module's initial 120 beats, subdivision 4.
  ModulePtr<WzrImporterC> early(static_cast<WzrImporterC*>(importer_desc.create()));
  early->initialize(1, nullptr, &slow);
  EXPECT_EQ(key_time(*early), 2048);
  EXPECT_EQ(state->attributes.get_warning_count(), 1);

  ModulePtr<WzrPlayerEffectC> effect(static_cast<WzrPlayerEffectC*>(player_desc.create()));
  effect->initialize(1, nullptr, &started);
  ModulePtr<WzrImporterC> other(static_cast<WzrImporterC*>(importer_desc.create()));
  other->initialize(1, nullptr, &fast);
  ModulePtr<WzrImporterC> never(static_cast<WzrImporterC*>(importer_desc.create()));
  struct Case {
    const char* what;
    WzrImporterC* importer;
    std::int32_t key_time;
  };
  const Case cases[] = {
      {"handed 60 beats a minute", early.get(), 1024},
      {"handed 90 beats a minute", other.get(), 1536},
      {"never initialised: the player's start", never.get(), 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(key_time(*c.importer), c.key_time);
  }
  // A reload's importer, created from one, reads with that one's time base.
  ModulePtr<WzrImporterC> reloaded(early->create());
  EXPECT_EQ(key_time(*reloaded), 1024);
  EXPECT_EQ(state->attributes.get_warning_count(), 1);
  std::remove(path.c_str());
}

// The host's word decides whether a box is shown: a module of a batch host shows none
// even with a display named, where a module left to itself shows the warning there
// (a box's text also goes to standard error as one line, which is what is looked at).
TEST_F(CustomAttributesTest, ABatchHostSilencesTheWarningBox) {
  const char* const names[] = {"KORV_BATCH", "KORV_HEADLESS", "SDL_VIDEODRIVER", "DISPLAY",
                               "WAYLAND_DISPLAY"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.emplace_back(name, value != nullptr ? std::optional<std::string>(value) : std::nullopt);
    unsetenv(name);
  }
  // No server answers there, so the box itself cannot open and nothing waits.
  setenv("DISPLAY", ":4097", 1);
  struct Case {
    HostInteraction interaction;
    bool box;
  };
  for (const Case c : {Case{HostInteraction::person, true}, Case{HostInteraction::batch, false}}) {
    const WzrModuleStatePtr module = make_wzr_module_state();
    module->attributes.set_host_interaction(c.interaction);
    testing::internal::CaptureStderr();
    module->attributes.warn_before_block();
    const std::string shown = testing::internal::GetCapturedStderr();
    EXPECT_EQ(shown.find("before import plugin. If you did") != std::string::npos, c.box) << shown;
    EXPECT_EQ(module->attributes.get_warning_count(), 1);
  }
  for (const auto& [name, value] : saved) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
}

TEST_F(CustomAttributesTest, BadAttributesGiveMessagesNotCrashes) {
  const std::string long_name(150, 'n');
  struct Case {
    const char* what;
    std::string attributes;
    i32 count;            // attributes the node ends with
    const char* message;  // part of a reader message, or empty
  };
  const Case cases[] = {
      {"unknown type keeps float", "*CA_NAME \"a\" {\n*CA_TYPE \"TYPE_QUATERNION\"\n}\n", 1,
       "unknown type \"TYPE_QUATERNION\""},
      {"colour keys in a float", "*CA_NAME \"a\" {\n*CONTROL_COLOR_LINEAR {\n*CONTROL_COLOR_KEY 0 1 0 0\n}\n}\n",
       1, "carries colour keys"},
      {"number keys in a colour",
       "*CA_NAME \"a\" {\n*CA_TYPE \"TYPE_COLOR\"\n*CONTROL_FLOAT_TCB {\n*CONTROL_TCB_FLOAT_KEY 0 1\n}\n}\n", 1,
       "carries number keys"},
      {"keys on a map", "*CA_NAME \"a\" {\n*CA_TYPE \"TYPE_TEXMAP\"\n*CONTROL_FLOAT_TCB {\n}\n}\n", 1,
       "carries number keys"},
      {"no keys", "*CA_NAME \"a\" {\n*CONTROL_FLOAT_TCB {\n}\n}\n", 1, ""},
      {"keys at one time",
       "*CA_NAME \"a\" {\n*CONTROL_FLOAT_TCB {\n*CONTROL_TCB_FLOAT_KEY 160 1\n*CONTROL_TCB_FLOAT_KEY 160 2\n}\n}\n",
       1, ""},
      {"inode dropped with its keys",
       "*CA_NAME \"a\" {\n*CA_TYPE \"type_inode\"\n*CONTROL_FLOAT_TCB {\n*CONTROL_TCB_FLOAT_KEY 0 1\n}\n}\n", 0, ""},
      {"long name", "*CA_NAME \"" + long_name + "\" {\n}\n", 1, ""},
      {"map without a handle", "*CA_NAME \"a\" {\n*CA_TYPE \"TYPE_TEXMAP\"\n*MAP_DIFFUSE {\n*BITMAP \"x.missing\"\n}\n}\n", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestImportInterfaceC host;
    std::unique_ptr<WzrSceneC> scene = read(scene_with(helper_with(c.attributes)), &host);
    ASSERT_EQ(scene->roots.size(), 1u);
    SceneObjectC* node = scene->roots[0].get();
    EXPECT_EQ(node->get_custom_attribute_count(), c.count);
    if (c.message[0] != '\0') {
      EXPECT_TRUE(has_message(c.message)) << (messages.empty() ? "" : messages[0]);
    }
    for (i32 i = 0; i < node->get_custom_attribute_count(); ++i) {
      EXPECT_LE(std::string(node->get_attrib(i)->get_name()).size(), kAttributeNameLength);
      // Every attribute reads at any time without trouble.
      float f = 0;
      i32 n = 0;
      ColorC col;
      FileHandleC* file = nullptr;
      for (i32 t : {-100, 0, 100, 100000}) {
        node->read_attribute(i, t, f);
        node->read_attribute(i, t, n);
        node->read_attribute(i, t, col);
        node->read_attribute(i, t, file);
      }
    }
  }
  // Cut short anywhere: the read stops with a message, and nothing half-made is kept.
  const std::string whole = scene_with(helper_with(
      "*CA_NAME \"a\" {\n*CA_TYPE \"TYPE_INT\"\n*CA_VALUE_NAMES (\"x\", \"y\")\n"
      "*CONTROL_FLOAT_LINEAR {\n*CONTROL_FLOAT_KEY 0 1\n*CONTROL_FLOAT_KEY 160 2\n}\n}\n"));
  for (std::size_t cut = 0; cut < whole.size(); cut += 7) {
    SceneFileC file;
    file.read_text(whole.substr(0, cut), nullptr);
  }
}

TEST_F(CustomAttributesTest, ValueNamesAreTheQuotedPiecesBetweenParentheses) {
  struct Case {
    const char* line;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"*CA_VALUE_NAMES (\"a\", \"b c\", \"d\")", {"a", "b c", "d"}},
      {"*CA_VALUE_NAMES (\"only\")", {"only"}},
      {"*CA_VALUE_NAMES (\"a\", unquoted)", {"a", ""}},
      {"*CA_VALUE_NAMES \"no parentheses\"", {}},
      {"*CA_VALUE_NAMES (\"open", {"open"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(attribute_value_names(c.line), c.names) << c.line;
  }
}

std::vector<std::uint8_t> save_node(SceneObjectC& node) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRT", 4);
  EXPECT_EQ(node.save(&saver), 0u);
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

// The chunk ids directly inside the node's base record chunk (0x1000).
std::vector<u32> base_record_chunks(const std::vector<std::uint8_t>& bytes, std::vector<u32>* inner) {
  MemoryChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRT", 4), 0u);
  std::vector<u32> ids;
  while (loader.open_chunk() == CHUNK_OK) {
    if (loader.get_chunk_id() == 0x1000) {
      while (loader.open_chunk() == CHUNK_OK) {
        ids.push_back(loader.get_chunk_id());
        if (loader.get_chunk_id() == 0x2000 && inner != nullptr) {
          while (loader.open_chunk() == CHUNK_OK) {
            inner->push_back(loader.get_chunk_id());
            loader.close_chunk();
          }
        }
        loader.close_chunk();
      }
    }
    loader.close_chunk();
  }
  return ids;
}

TEST_F(CustomAttributesTest, StoredNodeKeepsItsAttributesByteForByte) {
  const std::string attributes =
      "*CA_NAME \"speed\" {\n*CA_VALUE 2.5\n*CONTROL_FLOAT_TCB {\n*CONTROL_TCB_FLOAT_KEY 0 1 25 0 0 0 0\n"
      "*CONTROL_TCB_FLOAT_KEY 4800 3 25 0 0 0 0\n}\n}\n"
      "*CA_NAME \"mode\" {\n*CA_TYPE \"TYPE_INT\"\n*CA_VALUE 2\n*CA_VALUE_NAMES (\"a\", \"b\")\n}\n";
  std::unique_ptr<WzrSceneC> scene = read(scene_with(helper_with(attributes)));
  SceneObjectC& node = *scene->roots[0];
  const std::vector<std::uint8_t> bytes = save_node(node);
  std::vector<u32> inner;
  EXPECT_EQ(base_record_chunks(bytes, &inner), (std::vector<u32>{0x1000, 0x2000, 0x3000}));
  EXPECT_EQ(inner, (std::vector<u32>{0x2000, 0x2001, 0x1000}));

  MemoryChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRT", 4), 0u);
  std::unique_ptr<SceneItemC> copy = create_scene_item(ITEM_KIND_PLAIN, state->random);
  ASSERT_EQ(copy->load(&loader), 0u);
  ASSERT_EQ(copy->get_custom_attribute_count(), 2);
  EXPECT_STREQ(copy->get_attrib(0)->get_name(), "speed");
  EXPECT_STREQ(copy->get_attrib(1)->get_name(), "mode");
  EXPECT_EQ(copy->get_attrib(0)->get_id(), 0);
  EXPECT_EQ(copy->get_attrib(1)->get_id(), 1);
  EXPECT_EQ(copy->get_attrib(1)->get_style(), PARAM_STYLE_LABELS);
  EXPECT_EQ(copy->get_attrib(0)->get_parent(), copy->get_custom_attributes());
  for (i32 t : {0, 700, 2048, 3000}) {
    float a = 0, b = 0;
    node.read_attribute(0, t, a);
    copy->read_attribute(0, t, b);
    EXPECT_EQ(a, b) << t;
  }
  EXPECT_STREQ(static_cast<IntParamC*>(copy->get_attrib(1))->get_label_name(1), "b");
  EXPECT_EQ(save_node(*copy), bytes);
  // A node without attributes writes no 0x2000 chunk.
  SceneItemC plain;
  EXPECT_EQ(base_record_chunks(save_node(plain), nullptr), (std::vector<u32>{0x1000, 0x3000}));
}

TEST_F(CustomAttributesTest, DamagedStoredAttributesEndTheLoadCleanly) {
  std::unique_ptr<WzrSceneC> scene = read(scene_with(helper_with(
      "*CA_NAME \"speed\" {\n*CONTROL_FLOAT_TCB {\n*CONTROL_TCB_FLOAT_KEY 0 1\n}\n}\n"
      "*CA_NAME \"glow\" {\n*CA_TYPE \"TYPE_COLOR\"\n}\n")));
  const std::vector<std::uint8_t> bytes = save_node(*scene->roots[0]);
  // Every shortened or flipped form loads to a status without crashing.
  for (std::size_t cut = 8; cut < bytes.size(); cut += 3) {
    std::vector<std::uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    MemoryChunkLoaderC loader(nullptr);
    if (loader.open_memory(damaged.data(), static_cast<u32>(damaged.size()), "WZRT", 4) != 0) {
      continue;
    }
    std::unique_ptr<SceneItemC> copy = create_scene_item(ITEM_KIND_PLAIN, state->random);
    copy->load(&loader);
  }
  for (std::size_t at = 8; at < bytes.size(); ++at) {
    std::vector<std::uint8_t> damaged = bytes;
    damaged[at] ^= 0xFF;
    MemoryChunkLoaderC loader(nullptr);
    if (loader.open_memory(damaged.data(), static_cast<u32>(damaged.size()), "WZRT", 4) != 0) {
      continue;
    }
    std::unique_ptr<SceneItemC> copy = create_scene_item(ITEM_KIND_PLAIN, state->random);
    copy->load(&loader);
    for (i32 i = 0; i < copy->get_custom_attribute_count(); ++i) {
      float f = 0;
      copy->read_attribute(i, 100, f);
    }
  }
}

TEST_F(CustomAttributesTest, GizmoCopiesAndRestoresItsParameters) {
  std::unique_ptr<WzrSceneC> scene = read(scene_with(helper_with(
      "*CA_NAME \"a\" {\n*CA_VALUE 1\n}\n*CA_NAME \"b\" {\n*CA_TYPE \"TYPE_INT\"\n*CA_VALUE 4\n}\n")));
  CAGizmoC* source = scene->roots[0]->get_custom_attributes();
  std::unique_ptr<WzrSceneC> other = read(scene_with(helper_with(
      "*CA_NAME \"a\" {\n*CA_VALUE 9\n}\n*CA_NAME \"b\" {\n*CA_TYPE \"TYPE_INT\"\n*CA_VALUE 8\n}\n")));
  CAGizmoC* target = other->roots[0]->get_custom_attributes();
  target->copy(source);
  float a = 0;
  other->roots[0]->read_attribute(0, 0, a);
  EXPECT_EQ(a, 1.0f);
  EXPECT_NE(target->get_parameter(0), source->get_parameter(0));
  ModulePtr<CAGizmoC> factory(CAGizmoC::create_new());
  ModulePtr<CAGizmoC> snapshot(factory->create(source));
  EXPECT_EQ(snapshot->get_parameter_count(), 0);  // restore runs over its own count
  // Removing without releasing hands the parameter over.
  ParameterBaseC* taken = target->get_parameter(1);
  target->remove_parameter(1);
  target->remove_parameter(5);
  EXPECT_EQ(target->get_parameter_count(), 1);
  EXPECT_EQ(target->get_parameter(1), nullptr);
  taken->release();
  target->add_parameter(nullptr);
  EXPECT_EQ(target->get_parameter_count(), 1);
}

// A question that answers from a script and counts how often it was asked.
std::vector<ReloadReply> g_replies;
int g_asked = 0;
bool scripted_question(ReloadReply& reply) {
  ++g_asked;
  if (g_replies.empty()) return false;
  reply = g_replies.front();
  g_replies.erase(g_replies.begin());
  return true;
}

class ReloadTest : public CustomAttributesTest {
 protected:
  void write_scene(float value) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << scene_with(helper_with("*CA_NAME \"speed\" {\n*CA_VALUE " + std::to_string(value) + "\n}\n") +
                      "*GEOMOBJECT {\n*NODE_NAME \"Other\"\n}\n");
  }
  // The "speed" value the importer's node holds after a reload of a file saying value.
  float reload(WzrImporterC& importer, float value) {
    write_scene(value);
    EXPECT_TRUE(importer.load_file(path_.c_str(), nullptr));
    float speed = -1;
    importer.get_scenegraphitem(0)->read_attribute(0, 0, speed);
    return speed;
  }
  void SetUp() override {
    CustomAttributesTest::SetUp();
    path_ = (fs::temp_directory_path() / ("korv_reload_" + std::to_string(getpid()) + ".wzr")).string();
    g_replies.clear();
    g_asked = 0;
    state->attributes.set_reload_question(scripted_question);
  }
  void TearDown() override {
    fs::remove(path_);
    CustomAttributesTest::TearDown();
  }
  std::string path_;
};

TEST_F(ReloadTest, AnswersDecideWhoseAttributesStay) {
  ModulePtr<WzrImporterC> importer(new WzrImporterC(state));
  EXPECT_EQ(reload(*importer, 1), 1.0f);  // the first read asks nothing
  EXPECT_EQ(g_asked, 0);
  // No, without the box: the user's attributes stay, and the next reload asks again.
  g_replies = {{false, false}, {true, true}};
  EXPECT_EQ(reload(*importer, 2), 1.0f);
  EXPECT_EQ(g_asked, 1);
  // Yes with the box: the file's now and at every later reload, without asking.
  EXPECT_EQ(reload(*importer, 3), 3.0f);
  EXPECT_EQ(g_asked, 2);
  EXPECT_EQ(reload(*importer, 4), 4.0f);
  EXPECT_EQ(g_asked, 2);
  EXPECT_EQ(state->attributes.get_reload_answer(), ReloadAnswer::yes);
}

TEST_F(ReloadTest, WithNobodyToAskTheSettingOrTheUsersAttributesWin) {
  struct Case {
    const char* setting;  // the reload setting's word, null for none
    float after;          // speed after reloading 1 -> 2 with nobody to ask
  };
  const Case cases[] = {{nullptr, 1.0f}, {"ask", 1.0f}, {"keep", 1.0f}, {"replace", 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting != nullptr ? c.setting : "unset");
    state->attributes.set_reload_setting(reload_setting_named(c.setting));
    ModulePtr<WzrImporterC> importer(new WzrImporterC(state));
    reload(*importer, 1);
    EXPECT_EQ(reload(*importer, 2), c.after);
  }
}

TEST_F(ReloadTest, KeepingExchangesGizmosByNodeName) {
  ModulePtr<WzrImporterC> importer(new WzrImporterC(state));
  reload(*importer, 1);
  CAGizmoC* users = importer->get_scenegraphitem(0)->get_custom_attributes();
  // The user animates the attribute; keeping carries the very gizmo over.
  g_replies = {{false, false}};
  reload(*importer, 5);
  EXPECT_EQ(importer->get_scenegraphitem(0)->get_custom_attributes(), users);
  EXPECT_EQ(importer->get_scenegraphitem(1)->get_custom_attributes(), nullptr);
}

}  // namespace
