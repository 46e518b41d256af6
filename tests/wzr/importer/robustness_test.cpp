/*
 * Feeds randomly damaged scenes to the importer by its two ways in, the scene text and the stored
 * chunk form, and checks that it answers in a defined way. One test edits a copy of the sample
 * text through damage; the other changes bytes in a saved image of the same scene. Whatever the
 * load leaves behind goes through use_scene, which walks nodes, geometry, cameras and materials,
 * so a bad index or size shows up when the scene is used. Fixed seeds make a failing round
 * repeatable.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "tests/wzr/sample_scene.h"
#include "tests/wzr/test_import_interface.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/light.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/text/scene_file.h"

namespace {

// Damage of the kinds real files suffer: cut short, bytes changed, lines lost or
// doubled, digits changed into huge or negative numbers.
std::string damage(const std::string& text, std::mt19937& random) {
  std::string out = text;
  std::uniform_int_distribution<int> kind(0, 5);
  const int edits = 1 + static_cast<int>(random() % 4);
  // The empty check guards the modulo below: a cut at offset 0 empties the text, and random() % 0
  // is undefined.
  for (int e = 0; e < edits && !out.empty(); ++e) {
    const std::size_t at = random() % out.size();
    switch (kind(random)) {
      case 0:
        out.resize(at);
        break;
      case 1:
        out[at] = static_cast<char>(random() % 256);
        break;
      case 2: {
        // The erase starts at the picked byte, not at the start of its line, and takes the newline
        // too, so the head of the line joins the next one: "ab\ncd" picked at 1 becomes "acd".
        // Without a later newline everything to the end goes.
        const std::size_t end = out.find('\n', at);
        out.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
        break;
      }
      case 3: {
        // For "a\nbc\n" picked at 2, start is 1 and end is 4, so "bc\n" is inserted again at 5.
        // The first line has no newline before it and is left alone; a pick on a newline gives
        // start == end and inserts nothing.
        const std::size_t start = out.rfind('\n', at);
        const std::size_t end = out.find('\n', at);
        if (start != std::string::npos && end != std::string::npos) {
          out.insert(end + 1, out.substr(start + 1, end - start));
        }
        break;
      }
      case 4:
        if (out[at] >= '0' && out[at] <= '9') {
          out.insert(at, random() % 2 ? "99999999" : "-");
        }
        break;
      default:
        out.insert(at, random() % 2 ? "{" : "}\n");
        break;
    }
  }
  return out;
}

// Everything a player and the toolbox do with a scene after reading it.
void use_scene(WzrImporterC& importer) {
  importer.get_info();
  importer.get_reference_file_count();
  const SceneObjectList& roots = *importer.get_scenegraph();
  for_each_node(roots, [&](SceneObjectC* node) {
    for (std::int32_t t : {-100, 0, 799, 1600, 100000}) {
      node->evaluate(t, 0);
      node->get_world_position(roots, t);
    }
    if (node->get_type() == SCENE_TYPE_ITEM) {
      auto* item = static_cast<SceneItemC*>(node);
      item->refresh_array(ItemDrawArgsC{});
      // The array holds at least its vertices in its format's stride (billboards keep
      // room for the widest format whichever they use).
      std::size_t stride = 6;
      // The stride is the sum of the format's floats, for example 2 + 4 + 3 + 3 = 12 for texture,
      // colour, normal and vertex. Formats not listed are held to 6.
      switch (item->get_array_format()) {
        case ARRAY_T2F_C4F_N3F_V3F: stride = 12; break;
        case ARRAY_T2F_N3F_V3F: stride = 8; break;
        case ARRAY_C4F_N3F_V3F: stride = 10; break;
        default: break;
      }
      EXPECT_GE(item->get_array().size(), item->get_array_vertex_count() * stride);
    }
  });
  for (std::int32_t i = 0; i < importer.get_geometry_count(); ++i) {
    const MeshC* mesh = importer.get_geometry(i);
    ASSERT_NE(mesh, nullptr);
    // Normals belong to face corners, so a mesh has either none or a full set of three per face; a
    // count in between would let a lookup by corner run past the end.
    EXPECT_TRUE(mesh->get_corner_normal_count() == 0 ||
                mesh->get_corner_normal_count() == mesh->get_face_count() * 3);
  }
  for (std::int32_t i = 0; i < importer.get_camera_count(); ++i) {
    importer.get_camera(i)->evaluate(800, 0);
  }
  for (std::int32_t i = 0; i < importer.get_material_count(); ++i) {
    importer.get_material(i)->evaluate(800);
  }
}

TEST(Robustness, DamagedSceneTextNeverBreaksTheReader) {
  std::mt19937 random(2024);
  TestImportInterfaceC host;
  for (int round = 0; round < 1500; ++round) {
    const std::string text = damage(kSampleScene, random);
    const std::string path =
        std::string(::testing::TempDir()) + "wzr_robustness_" + std::to_string(round % 2) + ".wzr";
    {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr);
      std::fwrite(text.data(), 1, text.size(), file);
      std::fclose(file);
    }
    // The importer takes a damaged text only when it is still a whole scene; otherwise
    // it keeps the scene it had.
    SceneFileC reader;
    // A separate reader works out the expected answer from the same bytes, so the importer must
    // agree both when it accepts and when it refuses.
    const bool whole = reader.read_text(text, nullptr) && reader.holds_scene() && !reader.ended_inside_block();
    ModulePtr<WzrImporterC> importer(new WzrImporterC());
    // This light stands for the scene the importer had before: after a refused load the count must
    // still be 1.
    importer->add_light(std::make_unique<LightC>());
    EXPECT_EQ(importer->load_file(path.c_str(), &host), whole);
    if (!whole) {
      EXPECT_EQ(importer->get_light_count(), 1);
      ASSERT_FALSE(importer->get_load_messages().empty());
    }
    use_scene(*importer);
    std::remove(path.c_str());
  }
}

TEST(Robustness, DamagedStoredScenesNeverBreakTheLoader) {
  const std::string path = std::string(::testing::TempDir()) + "wzr_robustness_store.wzr";
  {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(kSampleScene, file);
    std::fclose(file);
  }
  TestImportInterfaceC host;
  ModulePtr<WzrImporterC> original(new WzrImporterC());
  ASSERT_TRUE(original->load_file(path.c_str(), &host));
  std::remove(path.c_str());
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRT", 4);
  original->save(&saver);
  ASSERT_EQ(saver.close(), 0u);
  const std::vector<std::uint8_t> bytes = saver.get_bytes();

  std::mt19937 random(77);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> damaged = bytes;
    const int edits = 1 + static_cast<int>(random() % 3);
    // A cut may leave only the magic: nothing is left to damage after it.
    for (int e = 0; e < edits && damaged.size() > 4; ++e) {
      // Offsets begin at 4, past the "WZRT" magic, so open_memory has to succeed even when a cut
      // leaves those four bytes alone, and damage can surface no earlier than load.
      const std::size_t at = 4 + random() % (damaged.size() - 4);
      if (random() % 5 == 0) {
        damaged.resize(at);
      } else {
        damaged[at] = static_cast<std::uint8_t>(random());
      }
    }
    MemoryChunkLoaderC loader(nullptr);
    ASSERT_EQ(loader.open_memory(damaged.data(), static_cast<u32>(damaged.size()), "WZRT", 4), 0u);
    ModulePtr<WzrImporterC> copy(new WzrImporterC());
    const u32 status = copy->load(&loader);
    // Running out of data and a read error are accepted outcomes as well as success; the importer
    // is used afterwards in each case, with whatever it managed to read.
    EXPECT_TRUE(status == CHUNK_OK || status == CHUNK_END_OF_SOURCE || status == CHUNK_READ_ERROR)
        << status;
    use_scene(*copy);
  }
}

}  // namespace
