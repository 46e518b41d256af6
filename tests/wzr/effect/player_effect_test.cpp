// The effect's own bookkeeping: scene time, layout rectangle, gizmo lists, stored form,
// copies and its class descriptor. Nothing here draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "animation/files/file_handle.h"
#include "animation/params/color_param.h"
#include "animation/params/float_param.h"
#include "animation/time/time_base.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/registry/class_registry.h"
#include "tests/support/scene_text.h"
#include "tests/wzr/test_import_interface.h"
#include "wzr/effect/player_time.h"
#include "wzr/effect/wzr_player_desc.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/gizmos/attribute_gizmo.h"
#include "wzr/gizmos/border_gizmo.h"
#include "wzr/gizmos/fog_gizmo.h"
#include "wzr/gizmos/light_gizmo.h"
#include "wzr/gizmos/render_gizmo.h"
#include "wzr/gizmos/transform_gizmo.h"
#include "wzr/scene/camera.h"
#include "wzr/scene/light.h"

namespace wzrtest {
namespace {

using Chunk = std::pair<u32, u32>;  // id, version

// Opens a saver that keeps its output in memory, runs the object's own save and returns the bytes.
// The saver must be closed before get_bytes, so that the outermost record is complete. The tag
// "WZRE" with its length 4 is the one the loaders below pass to open_memory, so both sides have to
// change together.
std::vector<std::uint8_t> save_object(RestorableC& object) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRE", 4);
  EXPECT_EQ(object.save(&saver), 0u);
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

// Walks a stored record without going into it: closing a chunk right after opening it moves on to
// its next sibling, so the list holds the outermost ids only, in stored order. The loop ends at
// any result other than CHUNK_OK, and a record that stops early shows up as missing ids in the
// caller's comparison.
std::vector<Chunk> top_level_chunks(const std::vector<std::uint8_t>& bytes) {
  MemoryChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRE", 4), 0u);
  std::vector<Chunk> chunks;
  while (loader.open_chunk() == CHUNK_OK) {
    chunks.emplace_back(loader.get_chunk_id(), loader.get_chunk_version());
    loader.close_chunk();
  }
  return chunks;
}

// Hands back load's result instead of checking it, because one test expects CHUNK_READ_ERROR. The
// loader lives only as long as this call, and the file handle patches it collects go with it. A
// test that needs the scene file back must set the handle itself or keep a loader of its own.
template <typename Object>
u32 load_object(Object& object, const std::vector<std::uint8_t>& bytes) {
  MemoryChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRE", 4), 0u);
  return object.load(&loader);
}

// Checks that every chunk carries the same version and then drops it, so the callers compare plain
// id lists. The Render and Border gizmos are stored with version 2, the other objects tested here
// with version 1.
std::vector<u32> ids_of(const std::vector<Chunk>& chunks, u32 version) {
  std::vector<u32> ids;
  for (const Chunk& chunk : chunks) {
    EXPECT_EQ(chunk.second, version) << std::hex << chunk.first;
    ids.push_back(chunk.first);
  }
  return ids;
}

// Holds one effect and at most one scene, created from the same module state. Nothing here opens a
// window or an OpenGL context: the tests call eval_state with a null device list or evaluate_frame
// with a light limit, and read the computed results.
class PlayerEffectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    effect_.reset(WzrPlayerEffectC::create_new(state_));
    path_ = std::string(::testing::TempDir()) + "wzr_player_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wzr";
  }
  // Releases in the reverse order of use: the effect refers to the handle, and the handle to the
  // importer. The file goes last. In tests that never wrote one, remove fails and its result is
  // ignored.
  void TearDown() override {
    effect_.reset();
    handle_.reset();
    importer_.reset();
    std::remove(path_.c_str());
  }

  WzrImporterC* load_scene(const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // open_scene reads the file. Binary mode keeps the line ends exactly as the text has them.
    std::ofstream(path_, std::ios::binary) << text;
    return open_scene(path_);
  }

  // Loads from any path. TearDown removes only path_, so a scene opened from elsewhere stays on
  // disk. The returned importer still belongs to importer_: a second load in the same test
  // replaces it, and pointers from the first load must not be used after that.
  WzrImporterC* open_scene(const std::string& path) {
    importer_.reset(new WzrImporterC(state_));
    EXPECT_TRUE(importer_->load_file(path.c_str(), &host_));
    handle_.reset(FileHandleC::create_new(importer_.get(), 0));
    effect_->set_default_file(0, handle_.get());
    return importer_.get();
  }

  // Two cameras and two lights, the smallest scene in which an index or an order can be wrong. The
  // frame range is 100 frames long from first_frame. With the effect's five own gizmos, the two
  // lights bring the gizmo count to 7.
  std::string two_camera_scene(int frame_speed, int first_frame) {
    return header(frame_speed, first_frame, first_frame + 100) + camera("Front", 0, -10, 0, 0, 0, 0) +
           camera("Side", 10, 0, 0, 0, 0, 0) + light("Key", 0, 0, 10) + light("Fill", 0, 0, -10);
  }

  // The casts in these three setters are unchecked: the id must name a parameter of exactly that
  // type. The integer parameter takes its value by address, the float and colour parameters take
  // it directly.
  void set_int(GizmoBaseC* gizmo, i32 id, i32 value) {
    static_cast<IntParamC*>(gizmo->get_parameter(id))->set_val(0, &value);
  }
  void set_float(GizmoBaseC* gizmo, i32 id, float value) {
    static_cast<FloatParamC*>(gizmo->get_parameter(id))->set_val(0, value);
  }
  void set_colour(GizmoBaseC* gizmo, i32 id, const ColorC& value) {
    static_cast<ColorParamC*>(gizmo->get_parameter(id))->set_val(0, value);
  }

  TimeBaseC time_{120, 4, 0};  // 2048 ticks per second
  TestImportInterfaceC host_;
  // The state of the module the test's objects belong to, fresh for each test.
  WzrModuleStatePtr state_ = make_wzr_module_state();
  ModulePtr<WzrImporterC> importer_;
  ModulePtr<FileHandleC> handle_;
  ModulePtr<WzrPlayerEffectC> effect_;
  std::string path_;
};

TEST_F(PlayerEffectTest, SceneTimeFollowsFpsAndStartsAtTheFirstFrame) {
  struct Case {
    const char* what;
    int frame_speed, first_frame, fps;
    i32 time;
    i32 scene_time;
  };
  // Expected times follow time / 2048 × FPS × 160 + first frame × 160, with 160 scene ticks to a
  // frame. For 1000 ticks at FPS 30 that is 14.648 frames or 2343.75 ticks, cut to 2343 = 14 × 160
  // + 103, and the first frame 20 then adds 3200.
  const Case cases[] = {
      {"a 30 fps scene at FPS 10 plays at a third of its speed", 30, 0, 10, 2048, 10 * 160},
      {"at FPS 30 it plays at its own speed", 30, 0, 30, 2048, 30 * 160},
      {"the scene's own frame speed does not enter", 25, 0, 30, 2048, 30 * 160},
      {"time 0 is the first frame", 30, 20, 10, 0, 20 * 160},
      {"truncated to whole ticks", 30, 20, 30, 1000, 14 * 160 + 103 + 20 * 160},
      {"before the effect's start", 30, 0, 30, -2048, -30 * 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Loaded anew for each case, because the frame speed and the first frame are part of the scene
    // text. FPS is a parameter of the effect.
    load_scene(two_camera_scene(c.frame_speed, c.first_frame));
    set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::FPS, c.fps);
    // With a null device list the effect works out its times and draws nothing.
    effect_->eval_state(c.time, nullptr, &time_);
    EXPECT_EQ(effect_->get_scene_time(), c.scene_time);
    EXPECT_EQ(effect_->get_effect_time(), c.time);
  }
}

// Until a player effect is initialised the module converts with its own time base:
// 120 beats per minute, subdivision 4, time setting B 2; initialising copies the given one.
TEST(WzrModuleTimeBase, StartsAt120Beats4Subdivisions2AndFollowsInitialize) {
  const WzrModuleStatePtr state = make_wzr_module_state();
  const WzrModuleStatePtr other_module = make_wzr_module_state();
  ASSERT_FALSE(state->player_time.player_initialized());
  // A reference into the module's state, so the checks after initialize read what was written into
  // this same object.
  TimeBaseC& own = state->player_time.get_time_base();
  EXPECT_EQ(own.get_beats_per_minute(), 120);
  EXPECT_EQ(own.get_beat_subdivision(), 4);
  EXPECT_EQ(own.get_time_setting_b(), 2);
  EXPECT_DOUBLE_EQ(own.ticks_per_second, 2048.0);
  // Each of the three settings differs from the starting values 120, 4 and 2, so a setting that
  // was not copied would show.
  TimeBaseC document(90, 8, 5);
  ModulePtr<WzrPlayerEffectC> effect(WzrPlayerEffectC::create_new(state));
  effect->initialize(INITIALIZE_REASON_START, nullptr, &document);
  EXPECT_TRUE(state->player_time.player_initialized());
  EXPECT_EQ(own.get_beats_per_minute(), 90);
  EXPECT_EQ(own.get_beat_subdivision(), 8);
  EXPECT_EQ(own.get_time_setting_b(), 5);
  EXPECT_DOUBLE_EQ(own.ticks_per_second, document.ticks_per_second);
  // Another loaded module keeps its own.
  EXPECT_FALSE(other_module->player_time.player_initialized());
  EXPECT_EQ(other_module->player_time.get_time_base().get_beats_per_minute(), 120);
}

// The scale is the scene's frame speed divided by FPS, 30 / 10 = 3. Setting the parameter is
// enough here; no frame has to be evaluated first.
TEST_F(PlayerEffectTest, FpsSetsTheSceneFilesTimeScale) {
  load_scene(two_camera_scene(30, 0));
  FileParamC* scene = effect_->get_attribute_gizmo()->get_scene_param();
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::FPS, 10);
  EXPECT_FLOAT_EQ(scene->get_time_scale(0), 3.0f);
  // FPS 0 cannot be divided by, and the scale falls back to 1.
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::FPS, 0);
  EXPECT_FLOAT_EQ(scene->get_time_scale(0), 1.0f);
}

TEST_F(PlayerEffectTest, RectangleAspectAndHitTest) {
  effect_->get_transform_gizmo()->get_position_param()->set_val(0, Vector2C(100, 50));
  effect_->get_attribute_gizmo()->get_size_param()->set_val(0, Vector2C(40, 20));
  effect_->get_transform_gizmo()->get_scale_param()->set_val(0, Vector2C(2, 0.5f));
  effect_->eval_state(0, nullptr, &time_);
  // The half size times the scale lies on each side of the position: 20 × 2 = 40 around x = 100
  // and 10 × 0.5 = 5 around y = 50.
  EXPECT_EQ(effect_->get_bbox(), Box2C(Vector2C(60, 45), Vector2C(140, 55)));
  // The aspect is the ratio of the scales, 2 / 0.5 = 4, and not that of the rectangle, which would
  // be 80 / 10 = 8.
  EXPECT_FLOAT_EQ(effect_->get_aspect(), 4.0f);
  EXPECT_EQ(effect_->get_transform_matrix().transform_point(Vector2C(1, 1)), Vector2C(102, 50.5f));
  // Corners count as inside: the test includes both ends of each range.
  EXPECT_TRUE(effect_->hit_test(Vector2C(60, 45)));
  EXPECT_TRUE(effect_->hit_test(Vector2C(140, 55)));
  EXPECT_FALSE(effect_->hit_test(Vector2C(141, 50)));

  // A mirrored rectangle keeps its corners as computed: nothing hits it.
  effect_->get_transform_gizmo()->get_scale_param()->set_val(0, Vector2C(-2, 0.5f));
  effect_->eval_state(0, nullptr, &time_);
  // With scale -2 the left edge becomes 100 + 40 = 140 and the right edge 60. No x is both at
  // least 140 and at most 60, so even the centre misses. The aspect below ignores the sign.
  EXPECT_EQ(effect_->get_bbox(), Box2C(Vector2C(140, 45), Vector2C(60, 55)));
  EXPECT_FALSE(effect_->hit_test(Vector2C(100, 50)));
  EXPECT_FLOAT_EQ(effect_->get_aspect(), 4.0f);
  effect_->get_transform_gizmo()->get_scale_param()->set_val(0, Vector2C(0, 0.5f));
  effect_->eval_state(0, nullptr, &time_);
  // A scale of 0 would give an aspect of 0, which no projection can use, so 1 stands in for it.
  EXPECT_FLOAT_EQ(effect_->get_aspect(), 1.0f);
}

// The effect's own gizmos take indices 0 to 4 and the scene's light gizmos follow from 5 in the
// order of the lights. Each listed gizmo gets its index as its id and the effect as its parent.
TEST_F(PlayerEffectTest, ANewSceneListsItsLightGizmosAndNamesItsCameras) {
  EXPECT_EQ(effect_->get_gizmo_count(), 5);
  IntParamC* camera = effect_->get_attribute_gizmo()->get_camera_param();
  // The maximum is the number of cameras, but 1 when there is no scene. That is why it rises only
  // to 2 with two cameras, whose valid indices are 0 and 1.
  EXPECT_EQ(camera->get_max(), 1);
  WzrImporterC* importer = load_scene(two_camera_scene(30, 0));
  ASSERT_EQ(effect_->get_gizmo_count(), 7);
  for (i32 i = 0; i < 2; ++i) {
    LightGizmoC* gizmo = importer->get_light(i)->get_light_gizmo();
    EXPECT_EQ(effect_->get_gizmo(5 + i), gizmo);
    EXPECT_EQ(gizmo->get_id(), 5 + i);
    EXPECT_EQ(gizmo->get_parent(), effect_.get());
  }
  EXPECT_STREQ(effect_->get_gizmo(5)->get_name(), "Light: Key");
  // An index past the end or below zero gives null, so callers can probe without asking for the
  // count first.
  EXPECT_EQ(effect_->get_gizmo(7), nullptr);
  EXPECT_EQ(effect_->get_gizmo(-1), nullptr);
  ASSERT_EQ(camera->get_label_count(), 2);
  EXPECT_STREQ(camera->get_label_name(1), "Side");
  EXPECT_EQ(camera->get_max(), 2);
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::CAMERA, 1);
  EXPECT_EQ(effect_->get_attribute_gizmo()->get_camera(0), importer->get_camera(1));

  // Without a file the lists empty again.
  effect_->set_default_file(0, nullptr);
  EXPECT_EQ(effect_->get_gizmo_count(), 5);
  EXPECT_EQ(effect_->get_attribute_gizmo()->get_camera(0), nullptr);
}

TEST_F(PlayerEffectTest, AttributeGizmosFollowTheLightGizmosDepthFirst) {
  // Builds one helper node as scene text. An empty parent name makes it a root, and the flag adds
  // a custom attribute block, which is what gives a node a gizmo of its own.
  auto node = [](const std::string& name, const std::string& parent, bool attributes) {
    return "*HELPEROBJECT {\r\n*NODE_NAME \"" + name + "\"\r\n*NODE_PARENT \"" + parent + "\"\r\n" +
           (attributes ? "*CUSTOM_ATTRIBUTES {\r\n*CA_NAME \"a\" {\r\n}\r\n}\r\n" : "") + "}\r\n";
  };
  // Root A with children B (attributes) and C (none), C's child D; root E.
  WzrImporterC* importer =
      load_scene(header(30, 0, 100) + light("Key", 0, 0, 10) + node("A", "", true) + node("B", "A", true) +
                 node("C", "A", false) + node("D", "C", true) + node("E", "", true));
  // Five own gizmos, one light, and one for each of the four nodes with attributes. C adds none,
  // yet its child D is still found, so the walk must go on below nodes without attributes.
  ASSERT_EQ(effect_->get_gizmo_count(), 5 + 1 + 4);
  EXPECT_EQ(effect_->get_attribute_gizmo_count(), 4);
  const char* const order[] = {"A", "B", "D", "E"};
  for (i32 i = 0; i < 4; ++i) {
    GizmoBaseC* gizmo = effect_->get_gizmo(6 + i);
    ASSERT_NE(gizmo, nullptr);
    EXPECT_STREQ(gizmo->get_name(), order[i]);
    // Ids count through the whole list, so the attribute gizmos start at 6, after the light at 5.
    EXPECT_EQ(gizmo->get_id(), 6 + i);
    EXPECT_EQ(gizmo->get_parameter(0)->get_parent(), gizmo);
  }
  // Listing does not hand them over: the nodes still own them.
  EXPECT_EQ(effect_->get_gizmo(6), importer->get_scenegraphitem(0)->get_custom_attributes());

  // A stored effect lists them as soon as it is asked, before any frame.
  const std::vector<std::uint8_t> bytes = save_object(*effect_);
  ModulePtr<WzrPlayerEffectC> loaded(WzrPlayerEffectC::create_new());
  ASSERT_EQ(load_object(*loaded, bytes), 0u);
  FileParamC* scene = loaded->get_attribute_gizmo()->get_scene_param();
  // The loader inside load_object is gone along with its patches, so the scene file is put into
  // the parameter by hand. This goes around set_default_file, and the count below still has to
  // notice the new scene.
  scene->set_file(0, handle_.get());
  EXPECT_EQ(loaded->get_gizmo_count(), 10);
  EXPECT_STREQ(loaded->get_gizmo(9)->get_name(), "E");
}

TEST_F(PlayerEffectTest, InitializeGivesTheModuleItsTimeBase) {
  PlayerTimeC& module_time = state_->player_time;
  EXPECT_FALSE(module_time.player_initialized());
  TimeBaseC document(90, 8, 3);
  effect_->initialize(1, nullptr, &document);
  EXPECT_TRUE(module_time.player_initialized());
  EXPECT_EQ(module_time.get_time_base().beats_per_minute, 90);
  EXPECT_EQ(module_time.get_time_base().beat_subdivision, 8);
  EXPECT_EQ(module_time.get_time_base().time_setting_b, 3);
  // Compares a conversion as well as the settings, so the rates derived from them must have been
  // taken over too.
  EXPECT_DOUBLE_EQ(module_time.get_time_base().to_ticks(1.0, 1.0), document.to_ticks(1.0, 1.0));
  // The effects it creates, copies and restore data of the same module share it.
  ModulePtr<WzrPlayerEffectC> copy(effect_->create());
  TimeBaseC later(60, 4, 2);
  copy->initialize(1, nullptr, &later);
  EXPECT_EQ(module_time.get_time_base().beats_per_minute, 60);
}

TEST_F(PlayerEffectTest, TheSceneParameterTakesOnlyWzrScenes) {
  // A handle with no object behind it. The parameter refuses it and stays empty, so the gizmo has
  // no scene to offer either.
  ModulePtr<FileHandleC> empty(FileHandleC::create_new(nullptr, 0));
  effect_->set_default_file(0, empty.get());
  EXPECT_EQ(effect_->get_attribute_gizmo()->get_scene_param()->get_file(0), nullptr);
  EXPECT_EQ(effect_->get_attribute_gizmo()->get_file(0), nullptr);
}

TEST_F(PlayerEffectTest, DefaultParametersAndClass) {
  EXPECT_EQ(effect_->get_default_param(DEFAULT_PARAM_POSITION),
            effect_->get_transform_gizmo()->get_position_param());
  EXPECT_EQ(effect_->get_default_param(DEFAULT_PARAM_SCALE),
            effect_->get_transform_gizmo()->get_scale_param());
  // Only position and scale exist as default parameters; another number gives null.
  EXPECT_EQ(effect_->get_default_param(2), nullptr);
  EXPECT_EQ(effect_->get_class_id(), ClassIdentifierC(0x0B492400, 0x52474F00));
  EXPECT_STREQ(effect_->get_class_name(), "WZR Player");
  const char* names[] = {"Transform", "Attributes", "Render", "Fog", "Border"};
  // Position in the list, id and name belong together: the index is how callers reach a fixed
  // gizmo, so adding one in the middle would shift the rest.
  for (i32 i = 0; i < 5; ++i) {
    EXPECT_STREQ(effect_->get_gizmo(i)->get_name(), names[i]);
    EXPECT_EQ(effect_->get_gizmo(i)->get_id(), i);
    EXPECT_EQ(effect_->get_gizmo(i)->get_parent(), effect_.get());
  }
  EXPECT_EQ(effect_->get_render_gizmo()->get_parameter_count(), 48);
  EXPECT_EQ(effect_->get_fog_gizmo()->get_parameter_count(), 5);
  EXPECT_EQ(effect_->get_border_gizmo()->get_parameter_count(), 7);
}

// The stored forms: the order of chunks is part of the document format.
TEST_F(PlayerEffectTest, StoredChunkOrder) {
  // Chunk 0x1000 is the effect's base record and the other five hold one gizmo each. The
  // Attributes gizmo is in 0x3000 and the fog gizmo in 0x5000.
  EXPECT_EQ(ids_of(top_level_chunks(save_object(*effect_)), 1),
            (std::vector<u32>{0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000}));
  EXPECT_EQ(ids_of(top_level_chunks(save_object(*effect_->get_transform_gizmo())), 1),
            (std::vector<u32>{0x1000, 0x2000, 0x3000}));
  EXPECT_EQ(ids_of(top_level_chunks(save_object(*effect_->get_attribute_gizmo())), 1),
            (std::vector<u32>{0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000, 0x7000}));
  // The ids are not in ascending order, and that is deliberate here: the comparison is by
  // position, so sorting the writes would fail it.
  EXPECT_EQ(ids_of(top_level_chunks(save_object(*effect_->get_border_gizmo())), 2),
            (std::vector<u32>{0x1000, 0x5000, 0x3000, 0x7000, 0x8000, 0x8001, 0x8002, 0x8003}));
  EXPECT_EQ(ids_of(top_level_chunks(save_object(*effect_->get_fog_gizmo())), 1),
            (std::vector<u32>{0x1000, 0x2000, 0x3000, 0x4000, 0x5000, 0x6000}));
  ModulePtr<LightGizmoC> light(new LightGizmoC());
  EXPECT_EQ(ids_of(top_level_chunks(save_object(*light)), 1),
            (std::vector<u32>{0x1000, 0x3000, 0x2001, 0x2002, 0x4000, 0x5000, 0x6000, 0x7000}));
  const std::vector<u32> render = ids_of(top_level_chunks(save_object(*effect_->get_render_gizmo())), 2);
  // One base chunk and one for each of the gizmo's 48 parameters. It must hold before the first
  // five ids are taken from the list.
  ASSERT_EQ(render.size(), 49u);
  EXPECT_EQ((std::vector<u32>(render.begin(), render.begin() + 5)),
            (std::vector<u32>{0x1000, 0x3000, 0x5000, 0x7000, 0x8000}));
  // Ids in this record do not simply count up: 0x9043 stands between 0x9018 and 0x9019, while the
  // last chunk is 0x9042. The search must succeed before the two ids after it are read.
  const auto cull = std::find(render.begin(), render.end(), 0x9018u);
  ASSERT_NE(cull, render.end());
  EXPECT_EQ(*(cull + 1), 0x9043u);  // "Culling" right after "CullFace"
  EXPECT_EQ(*(cull + 2), 0x9019u);
  EXPECT_EQ(render.back(), 0x9042u);
}

TEST_F(PlayerEffectTest, SaveAndLoadKeepEveryGizmoAndRefreshTheSceneLists) {
  WzrImporterC* importer = load_scene(two_camera_scene(30, 0));
  (void)importer;
  effect_->set_name("Scene 1");
  // Each of the five gizmos gets a value away from its default, so one that is left out of the
  // stored form, or read into the wrong place, shows up below.
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::MODE, 6);
  set_int(effect_->get_border_gizmo(), BorderGizmoC::BORDER, 1);
  static_cast<Vector2ParamC*>(effect_->get_border_gizmo()->get_parameter(BorderGizmoC::BL_SHIFT))
      ->set_val(0, Vector2C(3, 4));
  set_int(effect_->get_render_gizmo(), RenderGizmoC::CULLING, 1);
  set_int(effect_->get_fog_gizmo(), FogGizmoC::MODE, 2);
  effect_->get_transform_gizmo()->get_scale_param()->set_val(0, Vector2C(2, 3));
  const std::vector<std::uint8_t> bytes = save_object(*effect_);

  ModulePtr<WzrPlayerEffectC> copy(WzrPlayerEffectC::create_new());
  // A loader of the test's own, because its list of file handle patches is needed after the load.
  MemoryChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRE", 4), 0u);
  ASSERT_EQ(copy->load(&loader), 0u);
  // The file comes back as a file index to patch, as the document loader does.
  ASSERT_EQ(loader.get_file_handle_patch_count(), 1u);
  *loader.get_file_handle_patch_location(0) = handle_.get();
  EXPECT_STREQ(copy->get_name(), "Scene 1");
  EXPECT_EQ(copy->get_attribute_gizmo()->get_mode(0), 6);
  EXPECT_EQ(copy->get_transform_gizmo()->get_scale(0), Vector2C(2, 3));
  // Choice 2 of the fog mode comes back as the OpenGL constant 0x0800, GL_EXP; choice 3, used in
  // the next test, as 0x0801, GL_EXP2.
  EXPECT_EQ(copy->get_fog_gizmo()->get_FogMode(0), 0x0800);
  // The gizmo's plain fields hold the values of the last evaluation, so evaluate has to run before
  // they are read. The same goes for the Render gizmo's cache below.
  copy->get_border_gizmo()->evaluate(0);
  EXPECT_EQ(copy->get_border_gizmo()->bl_shift, Vector2C(3, 4));
  EXPECT_EQ(copy->get_border_gizmo()->br_shift, Vector2C(0, 0));
  copy->get_render_gizmo()->evaluate(0);
  EXPECT_EQ(copy->get_render_gizmo()->get_cache().culling, 1);
  // Saving the copy must give the same bytes, which also covers the parameters not checked one by
  // one.
  EXPECT_EQ(save_object(*copy), bytes);
  // The lists come as soon as they are asked for (a tool showing the document), and
  // the first frame sets the time scale from "FPS".
  EXPECT_EQ(copy->get_gizmo_count(), 7);
  EXPECT_FLOAT_EQ(copy->get_attribute_gizmo()->get_scene_param()->get_time_scale(0), 1.0f);
  copy->eval_state(0, nullptr, &time_);
  EXPECT_EQ(copy->get_gizmo_count(), 7);
  EXPECT_EQ(copy->get_attribute_gizmo()->get_camera_param()->get_label_count(), 2);
  // FPS was never set in this test: the scene's 30 over the default of 10 gives 3.
  EXPECT_FLOAT_EQ(copy->get_attribute_gizmo()->get_scene_param()->get_time_scale(0), 3.0f);
}

TEST_F(PlayerEffectTest, LoadingTakesChunksInAnyOrderAndSkipsUnknownOnes) {
  set_int(effect_->get_fog_gizmo(), FogGizmoC::MODE, 3);
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::MODE, 4);
  // The fog gizmo's record first, then an unknown chunk, a wrong version, the rest.
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRE", 4);
  // Each gizmo's record sits inside a chunk of the effect, so the wrapper's id tells the loader
  // which gizmo reads it.
  saver.begin_chunk(0x5000, 1);
  effect_->get_fog_gizmo()->save(&saver);
  saver.end_chunk();
  saver.begin_chunk(0x7777, 1);
  saver.end_chunk();
  saver.begin_chunk(0x3000, 2);  // the Attributes gizmo in a version nobody wrote
  effect_->get_attribute_gizmo()->save(&saver);
  saver.end_chunk();
  saver.begin_chunk(0x1000, 1);
  // The qualified call writes the base class's part alone. A plain save would write the whole
  // effect, gizmos included, into this chunk.
  effect_->EffectBaseC::save(&saver);
  saver.end_chunk();
  ASSERT_EQ(saver.close(), 0u);
  ModulePtr<WzrPlayerEffectC> copy(WzrPlayerEffectC::create_new());
  // The Transform, Render and Border gizmos have no chunk at all here, and loading still succeeds.
  EXPECT_EQ(load_object(*copy, saver.get_bytes()), 0u);
  EXPECT_EQ(copy->get_fog_gizmo()->get_FogMode(0), 0x0801);
  // Mode 4 was stored under chunk version 2. The loader passes over it, so the copy keeps its
  // default of 0 and does not fail.
  EXPECT_EQ(copy->get_attribute_gizmo()->get_mode(0), 0);
}

TEST_F(PlayerEffectTest, AParameterStoredTwiceIsADamagedRecord) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRE", 4);
  // Both chunks have a known id, the expected version and valid content, so the repetition is the
  // only thing the loader can object to.
  for (int i = 0; i < 2; ++i) {
    saver.begin_chunk(0x2000, 1);
    effect_->get_fog_gizmo()->get_parameter(FogGizmoC::MODE)->save(&saver);
    saver.end_chunk();
  }
  ASSERT_EQ(saver.close(), 0u);
  EXPECT_EQ(load_object(*effect_->get_fog_gizmo(), saver.get_bytes()), static_cast<u32>(CHUNK_READ_ERROR));
}

TEST_F(PlayerEffectTest, CopyDuplicatesGizmosAndRestoreSharesThem) {
  load_scene(two_camera_scene(30, 0));
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::MODE, 5);
  ModulePtr<WzrPlayerEffectC> copy(static_cast<WzrPlayerEffectC*>(effect_->duplicate()));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy->get_attribute_gizmo(), effect_->get_attribute_gizmo());
  EXPECT_EQ(copy->get_attribute_gizmo()->get_mode(0), 5);
  // The copy's parameters report to the copy's gizmos.
  EXPECT_EQ(copy->get_attribute_gizmo()->get_mode_param()->get_parent(), copy->get_attribute_gizmo());
  EXPECT_EQ(copy->get_gizmo_count(), 7);
  // The five own gizmos are duplicated, but the light gizmos belong to the scene. Copy and source
  // use the same scene, so they list the same light objects.
  EXPECT_EQ(copy->get_gizmo(5), effect_->get_gizmo(5));
  set_int(copy->get_attribute_gizmo(), AttributeGizmoC::MODE, 2);
  EXPECT_EQ(effect_->get_attribute_gizmo()->get_mode(0), 5);

  ModulePtr<WzrPlayerEffectC> snapshot(static_cast<WzrPlayerEffectC*>(effect_->make_snapshot()));
  ASSERT_NE(snapshot, nullptr);
  // A snapshot points at the very same gizmos, so a parameter changed through one is changed for
  // both. Duplicate is the one to use for an independent effect.
  EXPECT_EQ(snapshot->get_attribute_gizmo(), effect_->get_attribute_gizmo());
  EXPECT_EQ(snapshot->get_gizmo_count(), 7);
}

TEST_F(PlayerEffectTest, LightGizmoEvaluationStopsAtAnOffSwitch) {
  ModulePtr<LightGizmoC> gizmo(new LightGizmoC());
  EXPECT_STREQ(gizmo->get_name(), "Light");
  static_cast<FloatParamC*>(gizmo->get_parameter(LightGizmoC::INTENSITY))->set_val(0, 2.0f);
  gizmo->evaluate(0);
  EXPECT_FLOAT_EQ(gizmo->intensity, 2.0f);
  set_int(gizmo.get(), LightGizmoC::ENABLED, 0);
  static_cast<FloatParamC*>(gizmo->get_parameter(LightGizmoC::INTENSITY))->set_val(0, 5.0f);
  // Evaluation reads the switch first and returns when it is off. The parameter now holds 5, but
  // the field keeps 2 from the previous evaluation, so intensity means nothing while enabled is 0.
  gizmo->evaluate(0);
  EXPECT_EQ(gizmo->enabled, 0);
  EXPECT_FLOAT_EQ(gizmo->intensity, 2.0f);
}

TEST_F(PlayerEffectTest, LightsStoreTheirGizmo) {
  WzrImporterC* importer = load_scene(two_camera_scene(30, 0));
  LightC* light = importer->get_light(0);
  EXPECT_STREQ(light->get_light_gizmo()->get_name(), "Light: Key");
  set_int(light->get_light_gizmo(), LightGizmoC::ENABLED, 0);
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRE", 4);
  light->save(&saver);
  ASSERT_EQ(saver.close(), 0u);
  LightC copy;
  EXPECT_EQ(load_object(copy, saver.get_bytes()), 0u);
  EXPECT_EQ(copy.get_name(), "Key");
  EXPECT_STREQ(copy.get_light_gizmo()->get_name(), "Light: Key");
  EXPECT_EQ(copy.get_enabled(), 0);  // evaluated at 0 after loading
}

// An older light record carries colour and intensity itself.
TEST_F(PlayerEffectTest, OlderLightRecordsKeepTheirColour) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRE", 4);
  saver.begin_chunk(0x1001, 1);
  // Three floats of position, three of colour, then the intensity. The record has no alpha, and
  // the loaded colour gets 1 for it.
  const float record[7] = {1, 2, 3, 0.5f, 0.25f, 0.125f, 3.0f};
  saver.write(record, sizeof record);
  saver.end_chunk();
  ASSERT_EQ(saver.close(), 0u);
  LightC light;
  EXPECT_EQ(load_object(light, saver.get_bytes()), 0u);
  EXPECT_EQ(light.get_position(), Vector3C(1, 2, 3));
  EXPECT_EQ(light.get_diffuse(), ColorC(0.5f, 0.25f, 0.125f, 1.0f));
  EXPECT_FLOAT_EQ(light.get_intensity(), 3.0f);
}

// The frame a scene gives, computed without OpenGL: what the drawing steps then issue.
TEST_F(PlayerEffectTest, TheFrameHoldsProjectionViewFogBorderAndLights) {
  WzrImporterC* importer =
      load_scene(header() + camera("Front", 1, -10, 2, 1, 0, 2, 2.0f, 50.0f, 0.5f) +
                 light("Key", 1, 2, 3, {1.0f, 0.5f, 0.25f}, 2.0f) + light("Fill", 0, 0, -10));
  effect_->get_transform_gizmo()->get_position_param()->set_val(0, Vector2C(100, 50));
  effect_->get_attribute_gizmo()->get_size_param()->set_val(0, Vector2C(40, 20));
  effect_->get_transform_gizmo()->get_scale_param()->set_val(0, Vector2C(2, 1));
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::MODE, 4);
  set_colour(effect_->get_attribute_gizmo(), AttributeGizmoC::WIREFRAME_COLOR,
             ColorC(0.5f, 0.25f, 1.0f, 0.75f));
  FogGizmoC* fog = effect_->get_fog_gizmo();
  set_int(fog, FogGizmoC::MODE, 2);
  set_colour(fog, FogGizmoC::COLOR, ColorC(0.0f, 1.0f, 0.0f, 1.0f));
  set_float(fog, FogGizmoC::DENSITY, 0.5f);
  set_float(fog, FogGizmoC::START, 3.0f);
  set_float(fog, FogGizmoC::END, 30.0f);
  set_int(effect_->get_border_gizmo(), BorderGizmoC::BORDER, 1);
  set_int(effect_->get_border_gizmo(), BorderGizmoC::SIZE, 5);
  set_colour(effect_->get_border_gizmo(), BorderGizmoC::COLOR, ColorC(0.0f, 0.0f, 1.0f, 1.0f));

  // The last argument is the number of lights OpenGL offers. With no context to ask, the test
  // supplies it.
  const WzrPlayerFrameC& frame = effect_->evaluate_frame(0, &time_, 8);
  EXPECT_EQ(frame.scene, importer);
  // Half the size times the scale around the position: 20 × 2 = 40 across and 10 × 1 = 10 up and
  // down.
  EXPECT_EQ(frame.rectangle, Box2C(Vector2C(60, 40), Vector2C(140, 60)));
  EXPECT_EQ(frame.mode, 4);
  EXPECT_EQ(frame.wire_color, ColorC(0.5f, 0.25f, 1.0f, 0.75f));
  ASSERT_TRUE(frame.border);
  EXPECT_EQ(frame.border_color, ColorC(0.0f, 0.0f, 1.0f, 1.0f));
  // Each corner moves out by the size, in layout units before the scale.
  EXPECT_EQ(frame.border_corners[0], Vector2C(50, 35));
  // Across, (20 + 5) × 2 = 50 from the centre at 100; upwards, (10 + 5) × 1 = 15 from 50. Because
  // the scale applies to the border too, it is 10 wide at the sides and 5 at the top and bottom.
  EXPECT_EQ(frame.border_corners[2], Vector2C(150, 65));

  ASSERT_EQ(frame.camera, importer->get_camera(0));
  // The scene text gives the field of view in radians and the projection wants degrees: 0.5
  // becomes about 28.65.
  EXPECT_NEAR(frame.projection.fov_degrees, 0.5f * 180.0f / 3.14159265f, 1e-4f);
  // The ratio of the scales, 2 / 1, not the rectangle's 80 / 20 = 4.
  EXPECT_FLOAT_EQ(frame.projection.aspect, 2.0f);
  EXPECT_FLOAT_EQ(frame.projection.near_plane, 3.0f);  // one past the camera's near plane
  EXPECT_FLOAT_EQ(frame.projection.far_plane, 50.0f);
  EXPECT_EQ(frame.view.eye, Vector3C(1, -10, 2));
  EXPECT_EQ(frame.view.target, Vector3C(1, 0, 2));
  EXPECT_EQ(frame.view.up, Vector3C(0, 0, 1));
  EXPECT_FLOAT_EQ(frame.view.roll, 0.0f);

  EXPECT_EQ(frame.fog.mode, 0x0800);  // choice 2 is OpenGL's exponential fog
  EXPECT_EQ(frame.fog.color, ColorC(0.0f, 1.0f, 0.0f, 1.0f));
  EXPECT_FLOAT_EQ(frame.fog.density, 0.5f);
  EXPECT_FLOAT_EQ(frame.fog.start, 3.0f);
  EXPECT_FLOAT_EQ(frame.fog.end, 30.0f);

  ASSERT_EQ(frame.lights.size(), 2u);
  const WzrPlayerFrameC::LightC& key = frame.lights[0];
  EXPECT_TRUE(key.enabled);
  // Copied into vectors so that the elements are compared and not the array addresses. The
  // intensity 2 doubles the colour but leaves alpha at 1.
  EXPECT_EQ(std::vector<float>(key.diffuse, key.diffuse + 4),
            (std::vector<float>{2.0f, 1.0f, 0.5f, 1.0f}));  // colour times intensity
  // The fourth component 1 makes it a light at a point in OpenGL; 0 would make it a direction.
  EXPECT_EQ(std::vector<float>(key.position, key.position + 4),
            (std::vector<float>{1.0f, 2.0f, 3.0f, 1.0f}));
  EXPECT_FLOAT_EQ(frame.lights[1].position[2], -10.0f);
  EXPECT_EQ(effect_->get_issued_light_count(), 2);
}

TEST_F(PlayerEffectTest, TheFrameIssuesLightsByTheLightingSwitchAndOpenGLsLimit) {
  struct Case {
    const char* what;
    i32 lighting;
    i32 max_lights;
    std::size_t issued;
  };
  const Case cases[] = {
      {"lighting on: every light", 1, 8, 3},
      {"no more than OpenGL names", 1, 2, 2},
      {"OpenGL names none", 1, 0, 0},
      {"a broken limit is none", 1, -4, 0},
      {"lighting off", 0, 8, 0},
      {"lighting left as it was", -1, 8, 0},
  };
  WzrImporterC* importer = load_scene(header() + camera("Front", 0, -10, 0, 0, 0, 0) +
                                      light("A", 1, 0, 0) + light("B", 2, 0, 0) +
                                      light("C", 3, 0, 0));
  // The middle light is the one switched off, so a frame that dropped it would move C from number
  // 2 to number 1.
  set_int(importer->get_light(1)->get_light_gizmo(), LightGizmoC::ENABLED, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_int(effect_->get_render_gizmo(), RenderGizmoC::LIGHTING, c.lighting);
    const WzrPlayerFrameC& frame = effect_->evaluate_frame(0, &time_, c.max_lights);
    ASSERT_EQ(frame.lights.size(), c.issued);
    for (std::size_t i = 0; i < c.issued; ++i) {
      // A light switched off keeps its OpenGL number and is issued as off.
      EXPECT_EQ(frame.lights[i].enabled, i != 1) << i;
      if (i != 1) {
        // The lights stand at x = 1, 2 and 3, so number i must be at i + 1. With all three issued,
        // this proves that C kept its number.
        EXPECT_FLOAT_EQ(frame.lights[i].position[0], static_cast<float>(i + 1)) << i;
      }
    }
  }
}

TEST_F(PlayerEffectTest, WithoutACameraOrAViewportTheViewIsNotEvaluated) {
  // A frame with nowhere to draw leaves the camera and the lights as they were.
  load_scene(two_camera_scene(30, 0));
  effect_->eval_state(0, nullptr, &time_);
  // The camera is still chosen without a device, but its projection stays at zero and no lights
  // are collected.
  EXPECT_NE(effect_->get_frame().camera, nullptr);
  EXPECT_FLOAT_EQ(effect_->get_frame().projection.far_plane, 0.0f);
  EXPECT_TRUE(effect_->get_frame().lights.empty());

  // The same scene with a light limit yields both lights, so their absence above came from the
  // missing devices. This call also fills the frame, which the checks below need to find cleared
  // again.
  ASSERT_EQ(effect_->evaluate_frame(0, &time_, 8).lights.size(), 2u);

  // A scene without cameras draws nothing: the layout is still computed.
  load_scene(header() + light("Key", 0, 0, 10));
  effect_->get_attribute_gizmo()->get_size_param()->set_val(0, Vector2C(40, 20));
  const WzrPlayerFrameC& frame = effect_->evaluate_frame(0, &time_, 8);
  EXPECT_EQ(frame.camera, nullptr);
  // Position and scale are at their defaults of 0 and 1, so the rectangle is half the size on each
  // side of the origin.
  EXPECT_EQ(frame.rectangle, Box2C(Vector2C(-20, -10), Vector2C(20, 10)));
  EXPECT_TRUE(frame.lights.empty());
  EXPECT_FLOAT_EQ(frame.projection.far_plane, 0.0f);

  effect_->set_default_file(0, nullptr);
  EXPECT_EQ(effect_->evaluate_frame(0, &time_, 8).scene, nullptr);
  EXPECT_EQ(effect_->get_frame().scene_time, 0);
}

// A real export's target camera, moving, seen at two times of its track.
TEST_F(PlayerEffectTest, ARealSceneGivesItsCamerasViewAtEachTime) {
  const std::filesystem::path file = std::filesystem::path(KORV_SOURCE_DIR) / ".." / "shared" /
                                     "corpus" / "ase" /
                                     "assimp_assimp__test__models__ASE__TargetCameraAnim.ase";
  // The scene lies outside the source tree and may not be there; the test is then skipped and not
  // failed.
  if (!std::filesystem::is_regular_file(file)) {
    GTEST_SKIP() << "no corpus file " << file;
  }
  WzrImporterC* importer = open_scene(file.string());
  ASSERT_EQ(importer->get_camera_count(), 1);
  // At FPS 30 one second of effect time covers 30 × 160 = 4800 scene ticks, so time 4096 below
  // lands on tick 9600.
  set_int(effect_->get_attribute_gizmo(), AttributeGizmoC::FPS, 30);

  const WzrPlayerFrameC& start = effect_->evaluate_frame(0, &time_, 8);
  // All checks on start come before the next call to evaluate_frame, because its result is a
  // reference and not a copy.
  ASSERT_EQ(start.camera, importer->get_camera(0));
  EXPECT_NEAR(start.projection.fov_degrees, 45.0f, 0.01f);
  EXPECT_FLOAT_EQ(start.projection.near_plane, 1.0f);
  EXPECT_FLOAT_EQ(start.projection.far_plane, 1000.0f);
  EXPECT_EQ(start.view.eye, Vector3C(-65.8677f, 16.1213f, 0.0f));
  EXPECT_EQ(start.view.target, Vector3C(14.4292f, 28.2159f, 0.0f));

  // Two seconds in (frame 60, tick 9600) the target has arrived; the eye is on its way
  // down between its samples of ticks 4800 and 9760.
  const WzrPlayerFrameC& later = effect_->evaluate_frame(4096, &time_, 8);
  EXPECT_EQ(later.scene_time, 9600);
  EXPECT_EQ(later.view.target, Vector3C(100.41f, 28.2159f, 0.0f));
  EXPECT_FLOAT_EQ(later.view.eye.x, -65.8677f);
  // The bounds are the heights of the two neighbouring samples. The test asks only that the eye
  // lies strictly between them, so it does not tie the track to one way of interpolating.
  EXPECT_GT(later.view.eye.z, 84.8455f);
  EXPECT_LT(later.view.eye.z, 85.4181f);
}

TEST(WzrPlayerDescTest, TheModuleHandsOutTheEffectAsItsSecondClass) {
  ClassRegistryC registry;
  // Loads the built plugins from the binary directory, so the player module has to be built before
  // this test can find its class.
  registry.load_plugins(KORV_BIN_DIR);
  PluginClass::ClassDescC* desc = registry.find_classdesc(ClassIdentifierC(0x0B492400, 0x52474F00));
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->get_class_type(), 1);
  EXPECT_EQ(desc->get_super_class_id(), SuperClassIdC(0x01000000));
  EXPECT_STREQ(desc->get_class_name(), "WZR Player");
  EXPECT_STREQ(desc->get_class_desc(), "WZR Player");
  EXPECT_STREQ(desc->get_help_locator(), "res://enginehelp.html");
  EXPECT_EQ(desc->get_extension_count(), 0);
  EXPECT_EQ(desc->get_extension(0), nullptr);
  EXPECT_EQ(desc->get_needed_device_count(), 1);
  EXPECT_EQ(*desc->get_needed_device(0), ClassIdentifierC(0, 0x2710));
  // Only index 0 is a real entry; the index after it gives an all-zero id.
  EXPECT_EQ(*desc->get_needed_device(1), ClassIdentifierC(0, 0));
  // Declared after the registry and therefore released before it, while the registry that created
  // the object still exists.
  ModulePtr<ModuleObjectC> object(registry.create_instance(desc->get_class_id()));
  auto* effect = dynamic_cast<EffectBaseC*>(object.get());
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->get_gizmo_count(), 5);
  EXPECT_STREQ(effect->get_class_name(), "WZR Player");
}

}  // namespace
}  // namespace wzrtest
