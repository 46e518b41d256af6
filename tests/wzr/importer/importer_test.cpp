/*
 * Takes the importer through its life on one sample scene: loading and refusing files, looking up
 * items, filling draw arrays, saving and loading through a memory chunk, sharing by snapshot, and
 * creation through the class description and the registry. The fixture writes the sample to disk,
 * and loaded_importer reads it with a test host that collects failures and texture handles. The
 * expected counts, names and positions come from kSampleScene, so changing that text means going
 * through the assertions here as well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "animation/time/time_base.h"
#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "engine/registry/class_registry.h"
#include "tests/wzr/sample_scene.h"
#include "tests/wzr/test_import_interface.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/importer/wzr_importer_desc.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"

namespace {


// Gives each test a scene file of its own. The test's name is part of the path, so tests of this
// fixture running at the same time do not overwrite each other's file.
class WzrImporterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::string(::testing::TempDir()) + "wzr_importer_test_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wzr";
    std::ofstream(path_, std::ios::binary) << kSampleScene;
  }
  void TearDown() override { std::remove(path_.c_str()); }

  // Uses EXPECT because ASSERT returns without a value and cannot stand in a function that returns
  // one. After a failed load the test goes on with the importer as it is.
  ModulePtr<WzrImporterC> loaded_importer() {
    ModulePtr<WzrImporterC> importer(new WzrImporterC());
    EXPECT_TRUE(importer->load_file(path_.c_str(), &host_));
    return importer;
  }

  std::string path_;
  // A member, so that the host and the texture handles it holds outlive the importers local to the
  // test bodies.
  TestImportInterfaceC host_;
};

// Only a whole scene is imported: a refused file leaves the scene as it was, and the
// host hears the reason, which is also the first message.
TEST_F(WzrImporterTest, TakesOnlyWholeScenes) {
  const std::string sample = kSampleScene;
  struct Case {
    const char* what;
    std::string text;
    const char* reason;  // the start of the reason, or null when the file is taken
  };
  // A reason is compared as a beginning only, which leaves the rest, such as a line number, open.
  // The UTF-16 case passes its length because the zero bytes would otherwise end the string.
  const Case cases[] = {
      {"the whole sample", sample, nullptr},
      {"the first keyword alone: an empty scene", "*3DSMAX_ASCIIEXPORT 200\n", nullptr},
      {"a node without the first keyword", "*GEOMOBJECT {\n*NODE_NAME \"Lone\"\n}\n", nullptr},
      {"empty", "", "the file is empty"},
      {"cut inside a node", sample.substr(0, sample.find("*NODE_TM")),
       "the file ends inside a block (the one opened at line "},
      {"cut inside the last brace", sample.substr(0, sample.rfind('}')), "the file ends inside a block"},
      {"a text file", "Nothing to see.\nReally.\n", "not a scene file"},
      {"a block nobody knows", "*NOTES {\n*TEXT \"x\"\n}\n", "not a scene file"},
      {"UTF-16 without a byte-order mark", std::string("*\0M\0", 4), "the file is UTF-16 text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The round before has overwritten the file, so the sample is put back and loaded first. The
    // importer then already holds a scene when the case's text is loaded over it.
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << sample;
    ModulePtr<WzrImporterC> importer = loaded_importer();
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << c.text;
    host_.failures.clear();
    const bool taken = importer->load_file(path_.c_str(), &host_);
    EXPECT_EQ(taken, c.reason == nullptr);
    if (c.reason == nullptr) {
      EXPECT_TRUE(host_.failures.empty());
      continue;
    }
    // Exactly one failure is reported for a refused file; the assertion also guards the index
    // below.
    ASSERT_EQ(host_.failures.size(), 1u);
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(host_.failures[0].rfind(c.reason, 0), 0u) << host_.failures[0];
    ASSERT_FALSE(importer->get_load_messages().empty());
    EXPECT_EQ(importer->get_load_messages().front(), host_.failures[0]);
    // Still the sample's counts: the refused file has replaced nothing.
    EXPECT_STREQ(importer->get_info(), "2 nodes, 2 meshes, 1 cameras, 2 materials, 1 lights");
  }
}

TEST_F(WzrImporterTest, LoadsAFile) {
  ModulePtr<WzrImporterC> importer = loaded_importer();
  EXPECT_STREQ(importer->get_filename(), path_.c_str());
  EXPECT_TRUE(importer->get_load_messages().empty());
  // Only root items count as nodes: the camera item and Root (Quad and Twin below it).
  EXPECT_STREQ(importer->get_info(), "2 nodes, 2 meshes, 1 cameras, 2 materials, 1 lights");
  EXPECT_STREQ(importer->get_class_name(), "WZR 3D Scene");
  EXPECT_EQ(importer->get_class_id(), kWzrImporterClassId);
  EXPECT_EQ(importer->get_default_effect(), kWzrPlayerClassId);
  std::int32_t speed = 0, ticks = 0, first = 0, last = 0;
  importer->get_time_parameters(speed, ticks, first, last);
  EXPECT_EQ(speed, 25);
  EXPECT_EQ(ticks, 160);
  EXPECT_EQ(first, 10);
  EXPECT_EQ(last, 110);
  TimeBaseC time(120, 4, 0);
  // With this time base a second is 2048 units, so 4 s make 8192.
  EXPECT_EQ(importer->get_duration(&time), 8192);  // 100 frames at 25 per second = 4 s
  EXPECT_EQ(importer->get_start_label(&time), 10.0f);
  EXPECT_EQ(importer->get_end_label(&time), 110.0f);
}

// Meshes differ from the rest: get_geometry answers a bad index with mesh 0, which is empty, so
// callers always get a mesh. The other getters return null, and callers have to check. Camera 1
// and item 2 are each one past the last.
TEST_F(WzrImporterTest, GettersOutOfRange) {
  ModulePtr<WzrImporterC> importer = loaded_importer();
  EXPECT_EQ(importer->get_geometry(99), importer->get_geometry(0));
  EXPECT_EQ(importer->get_geometry(-1)->get_vertex_count(), 0);
  EXPECT_EQ(importer->get_camera(1), nullptr);
  EXPECT_EQ(importer->get_material(-1), nullptr);
  EXPECT_EQ(importer->get_light(5), nullptr);
  EXPECT_EQ(importer->get_scenegraphitem(2), nullptr);
  EXPECT_EQ(importer->get_reference_file(7), nullptr);
}

// get_scenegraphitem counts root items only, while item ids number the whole tree, parents before
// their children. Here Root is item 1 with id 1, Quad below it has id 2 and Twin below that has id
// 3.
TEST_F(WzrImporterTest, ItemIdsArePreOrder) {
  ModulePtr<WzrImporterC> importer = loaded_importer();
  SceneObjectC* camera_item = importer->get_scenegraphitem(0);
  SceneObjectC* root = importer->get_scenegraphitem(1);
  ASSERT_NE(root, nullptr);
  SceneObjectC* quad = root->get_child(0);
  ASSERT_NE(quad, nullptr);
  SceneObjectC* twin = quad->get_child(0);
  ASSERT_NE(twin, nullptr);
  // The camera's parent "Root" came later: it stays at the root.
  EXPECT_EQ(camera_item->get_type(), SCENE_TYPE_CAMERA_ITEM);
  EXPECT_EQ(camera_item->get_item_id(), 0);
  EXPECT_EQ(root->get_item_id(), 1);
  EXPECT_EQ(quad->get_item_id(), 2);
  EXPECT_EQ(twin->get_item_id(), 3);
  EXPECT_EQ(twin->get_item_kind(), ITEM_KIND_BILLBOARD);
  EXPECT_EQ(static_cast<SceneItemC*>(twin)->get_mesh_index(), 1);
  EXPECT_EQ(quad->get_owner(), importer.get());
  // World positions add the ancestors' positions only.
  const Vector3C world = twin->get_world_position(*importer->get_scenegraph(), 1600);
  EXPECT_EQ(world, Vector3C(9, 4, 1));
}

TEST_F(WzrImporterTest, ReferencedFiles) {
  ModulePtr<WzrImporterC> importer = loaded_importer();
  // Root (material index 0 by default) and Quad name the textured material; Twin's
  // texture handle could not be had. Entries are not made unique.
  ASSERT_EQ(importer->get_reference_file_count(), 2);
  EXPECT_STREQ(importer->get_reference_file(0)->get_name(), "maps\\brick.png");
  EXPECT_EQ(importer->get_reference_file(1), importer->get_reference_file(0));
  // A second load_file marks the list stale and rebuilds it on demand.
  EXPECT_TRUE(importer->load_file(path_.c_str(), &host_));
  // Still 2 and not 4: the rebuilt list replaces the old one and is not added to it.
  EXPECT_EQ(importer->get_reference_file_count(), 2);
}

TEST_F(WzrImporterTest, UnreadableFileChangesNothing) {
  ModulePtr<WzrImporterC> importer = loaded_importer();
  const std::string empty_path = path_ + ".empty";
  // Opening the stream and closing it at once leaves a file of zero bytes.
  std::ofstream(empty_path, std::ios::binary).close();
  EXPECT_FALSE(importer->load_file(empty_path.c_str(), &host_));
  EXPECT_FALSE(importer->load_file("/nonexistent/x.wzr", &host_));
  // TearDown removes only path_, so this second file is removed here.
  std::remove(empty_path.c_str());
  EXPECT_STREQ(importer->get_filename(), path_.c_str());
  EXPECT_EQ(importer->get_scenegraphitem_count(), 2);
  // The messages do change: they tell of the failed load, although filename and scene are still
  // those of the earlier one.
  EXPECT_FALSE(importer->get_load_messages().empty());
}

// A vertex takes 12 floats in the order of the format's name: texture at 0 and 1, colour at 2 to
// 5, normal at 6 to 8, position at 9 to 11. The quad's two triangles give 6 corners, so corner 5
// starts at float 60.
TEST_F(WzrImporterTest, DrawArraysUseCheckedIndexes) {
  ModulePtr<WzrImporterC> importer = loaded_importer();
  auto* quad = static_cast<SceneItemC*>(importer->get_scenegraphitem(1)->get_child(0));
  EXPECT_TRUE(quad->refresh_array(ItemDrawArgsC{}));
  EXPECT_EQ(quad->get_array_format(), ARRAY_T2F_C4F_N3F_V3F);
  EXPECT_EQ(quad->get_array_vertex_count(), 6u);
  const std::vector<float>& array = quad->get_array();
  ASSERT_EQ(array.size(), 6u * 12u);
  // Corner 5 names texture vertex 5, which does not exist: (0, 0).
  EXPECT_EQ(array[5 * 12 + 0], 0.0f);
  EXPECT_EQ(array[5 * 12 + 1], 0.0f);
  // Corner 1: texture vertex 1, the one colour, normal +z, vertex 1.
  const float corner1[12] = {1, 1, 1, 0.5f, 0, 1, 0, 0, 1, 1, 0, 0};
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(array[12 + i], corner1[i]) << i;
  }
  // A node without morph is filled once; a morphing node is refilled every time.
  auto* root = static_cast<SceneItemC*>(importer->get_scenegraphitem(1));
  EXPECT_TRUE(root->refresh_array(ItemDrawArgsC{}));
  // False means that the array was already filled and nothing was written.
  EXPECT_FALSE(root->refresh_array(ItemDrawArgsC{}));
  // Evaluating writes the morphed vertices into the shared mesh itself; the draw array follows
  // only with the next refresh_array.
  quad->evaluate(800, 0);
  EXPECT_EQ(importer->get_geometry(1)->get_vertex(2), Vector3C(1, 1, 0.5f));
  EXPECT_TRUE(quad->refresh_array(ItemDrawArgsC{}));
  // Float 35 is corner 2's z: 2 * 12 + 11.
  EXPECT_EQ(quad->get_array()[12 * 2 + 11], 0.5f);
}

// Stores the importer in a memory chunk and returns its bytes, which are fetched once the chunk is
// closed. Reading them back needs the same arguments that open gets here.
std::vector<std::uint8_t> save_importer(WzrImporterC& importer) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRT", 4);
  EXPECT_EQ(importer.save(&saver), 0u);
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

TEST_F(WzrImporterTest, SaveAndLoadKeepTheWholeScene) {
  ModulePtr<WzrImporterC> original = loaded_importer();
  const std::vector<std::uint8_t> bytes = save_importer(*original);

  MemoryChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRT", 4), 0u);
  ModulePtr<WzrImporterC> copy(new WzrImporterC());
  ASSERT_EQ(copy->load(&loader), 0u);
  // The texture comes back as a file index patch, as the document loader resolves it.
  ASSERT_EQ(loader.get_file_handle_patch_count(), 1u);
  // Plays the document loader's part: it finds the host's handle with the stored file index and
  // puts its pointer where the loader asks for it. Until then the copy's material has no usable
  // texture.
  for (auto& [path, handle] : host_.handles) {
    if (static_cast<u32>(handle->get_file_index()) == loader.get_file_handle_patch_index(0)) {
      *loader.get_file_handle_patch_location(0) = handle.get();
    }
  }
  EXPECT_EQ(copy->get_material(0)->get_texture(), host_.handles["maps\\brick.png"].get());
  // Stored again, the same bytes.
  EXPECT_EQ(save_importer(*copy), bytes);

  EXPECT_STREQ(copy->get_filename(), original->get_filename());
  EXPECT_STREQ(copy->get_info(), original->get_info());
  std::int32_t t[4];
  copy->get_time_parameters(t[0], t[1], t[2], t[3]);
  EXPECT_EQ(t[0], 25);
  EXPECT_EQ(t[3], 110);
  // Tree shape and ids; mesh indexes still name the same meshes.
  ASSERT_EQ(copy->get_scenegraphitem_count(), 2);
  SceneObjectC* quad = copy->get_scenegraphitem(1)->get_child(0);
  ASSERT_NE(quad, nullptr);
  SceneObjectC* twin = quad->get_child(0);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->get_item_id(), 3);
  EXPECT_EQ(twin->get_name(), "Twin");
  EXPECT_EQ(twin->get_parent_name(), "Quad");
  EXPECT_EQ(twin->get_item_kind(), ITEM_KIND_BILLBOARD);
  auto* quad_item = static_cast<SceneItemC*>(quad);
  EXPECT_EQ(quad_item->get_mesh_index(), 1);
  EXPECT_EQ(copy->get_geometry(1)->get_face_index_count(), 6);
  EXPECT_EQ(copy->get_geometry(1)->get_colour(0), ColorC(1, 0.5f, 0, 1));
  EXPECT_EQ(quad_item->get_wire_color(), ColorC(0.2f, 0.4f, 0.8f, 1));
  EXPECT_EQ(static_cast<SceneItemC*>(copy->get_scenegraphitem(1))->get_helper_class(), 0);
  // Tracks evaluate alike.
  auto* original_quad = static_cast<SceneItemC*>(original->get_scenegraphitem(1)->get_child(0));
  // Both scenes are evaluated at the same time before they are compared, since position, rotation
  // and morphed vertices hold the result of the last evaluate.
  for (std::int32_t time : {0, 400, 1200, 1600}) {
    original_quad->evaluate(time, 0);
    quad_item->evaluate(time, 0);
    EXPECT_EQ(quad_item->get_position(), original_quad->get_position()) << time;
    EXPECT_EQ(quad_item->get_rotation(), original_quad->get_rotation()) << time;
    EXPECT_EQ(copy->get_geometry(1)->get_vertex(3), original->get_geometry(1)->get_vertex(3));
  }
  ASSERT_EQ(copy->get_camera_count(), 1);
  EXPECT_EQ(copy->get_camera(0)->get_far(), 900.0f);
  // The roll is animated too and has to be evaluated at 800 before it reads 0.4.
  copy->get_camera(0)->evaluate(800, 0);
  EXPECT_FLOAT_EQ(copy->get_camera(0)->get_roll(), 0.4f);
  EXPECT_EQ(copy->get_camera(0)->get_name(), "Cam");
  ASSERT_EQ(copy->get_light_count(), 1);
  EXPECT_EQ(copy->get_light(0)->get_position(), Vector3C(10, 20, 30));
  EXPECT_EQ(copy->get_light(0)->get_intensity(), 1.5f);
  // Colours go through bytes (0.3 * 255 = 76.5 keeps 76); the tracks stay exact.
  MaterialC* material = copy->get_material(0);
  EXPECT_EQ(material->specular.r, 76.0f / 255.0f);
  // Evaluating replaces the rounded diffuse colour with the track's exact value.
  material->evaluate(0);
  EXPECT_EQ(material->diffuse, ColorC(0.2f, 0.4f, 0.6f, 1.0f));
  // The shine is not a colour, so it does not go through bytes and comes back exactly.
  EXPECT_EQ(copy->get_material(0)->get_shine(), 0.3f);
}

// Compares pointers, not contents: the snapshot refers to the very same items and meshes, so a
// change made through one importer is seen by the other.
TEST_F(WzrImporterTest, RestoreSharesTheScene) {
  ModulePtr<WzrImporterC> importer = loaded_importer();
  ModulePtr<RestorableC> snapshot(importer->make_snapshot());
  ASSERT_NE(snapshot, nullptr);
  auto* restored = static_cast<WzrImporterC*>(snapshot.get());
  EXPECT_EQ(restored->get_scenegraphitem(1), importer->get_scenegraphitem(1));
  EXPECT_EQ(restored->get_geometry(1), importer->get_geometry(1));
  EXPECT_STREQ(restored->get_filename(), importer->get_filename());
  // With the original gone, the mesh must still be there with its 4 vertices: the snapshot shares
  // ownership and does not merely borrow.
  importer.reset();
  EXPECT_EQ(restored->get_geometry(1)->get_vertex_count(), 4);
}

// The description's class name ends in a space, unlike the one the importer itself returns. Past
// the end, get_extension gives null, while get_needed_device gives a pointer to an all-zero id
// that can be dereferenced.
TEST(WzrImporterDesc, Values) {
  WzrImporterDescC desc;
  EXPECT_EQ(desc.get_class_type(), 2);
  EXPECT_EQ(desc.get_class_id(), ClassIdentifierC(0x7031F600, 0x748B4C00));
  EXPECT_EQ(desc.get_super_class_id(), SuperClassIdC(0x02000000));
  EXPECT_STREQ(desc.get_class_name(), "WZR 3D Scene ");
  EXPECT_STREQ(desc.get_class_desc(), "Importer for WZR 3D scenes");
  EXPECT_STREQ(desc.get_help_locator(), "res://wzrhelp.html");
  EXPECT_EQ(desc.get_extension_count(), 1);
  EXPECT_STREQ(desc.get_extension(0), "wzr");
  EXPECT_EQ(desc.get_extension(1), nullptr);
  EXPECT_EQ(desc.get_needed_device_count(), 1);
  EXPECT_EQ(*desc.get_needed_device(0), ClassIdentifierC(0, 0x2710));
  EXPECT_EQ(*desc.get_needed_device(1), ClassIdentifierC(0, 0));
  ModulePtr<ModuleObjectC> object(desc.create());
  auto* importer = dynamic_cast<WzrImporterC*>(object.get());
  ASSERT_NE(importer, nullptr);
  // A new importer already has one mesh, so get_geometry has something to fall back on before a
  // file is loaded.
  EXPECT_EQ(importer->get_geometry_count(), 1);
}

// Takes the path a host program takes: the registry loads the plugins from the build's folder and
// creates the importer by class id. The module therefore has to be built into KORV_BIN_DIR before
// this test runs.
TEST(WzrModule, LoadsThroughTheRegistry) {
  const std::string path = std::string(::testing::TempDir()) + "wzr_module_test.wzr";
  std::ofstream(path, std::ios::binary) << kSampleScene;
  ClassRegistryC registry;
  registry.load_plugins(KORV_BIN_DIR);
  PluginClass::ClassDescC* desc = registry.find_classdesc(kWzrImporterClassId);
  ASSERT_NE(desc, nullptr);
  EXPECT_STREQ(desc->get_class_name(), "WZR 3D Scene ");
  ModulePtr<ModuleObjectC> object(registry.create_instance(kWzrImporterClassId));
  ASSERT_NE(object, nullptr);
  auto* importer = static_cast<ImportableBaseC*>(object.get());
  // No host is passed here; the scene loads without one and gives the same counts.
  EXPECT_TRUE(importer->load_file(path.c_str(), nullptr));
  EXPECT_STREQ(importer->get_info(), "2 nodes, 2 meshes, 1 cameras, 2 materials, 1 lights");
  // The instance is released while the registry that created it still exists.
  object.reset();
  std::remove(path.c_str());
}

}  // namespace
