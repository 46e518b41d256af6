// The item kinds without drawing: which class a node becomes, the module's random
// generator, and what the kinds compute from their default values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <typeinfo>

#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "tests/wzr/effect/scene_text.h"
#include "tests/wzr/test_import_interface.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/billboard_item.h"
#include "wzr/scene/cross_array_item.h"
#include "wzr/scene/facing_quad.h"
#include "wzr/scene/item_random.h"
#include "wzr/scene/point_noise_item.h"
#include "wzr/scene/stream_item.h"
#include "wzr/scene/texture_item.h"
#include "wzr/scene/warp_item.h"

namespace {

using wzrtest::QuadText;

struct KindCase {
  const char* node_name;  // as the scene file writes it
  std::uint8_t kind;
  const std::type_info& type;
};

const KindCase kKindCases[] = {
    {"Plain", ITEM_KIND_PLAIN, typeid(SceneItemC)},
    {"billboard->Flare", ITEM_KIND_BILLBOARD, typeid(BillboardItemC)},
    {"Stream->Bubbles", ITEM_KIND_STREAM, typeid(StreamItemC)},
    {"warp->Sea", ITEM_KIND_WARP, typeid(WarpItemC)},
    {"PNOISE->Stars", ITEM_KIND_PNOISE, typeid(PointNoiseItemC)},
    {"crossarray->Marks", ITEM_KIND_CROSSARRAY, typeid(CrossArrayItemC)},
    {"texture->Screen", ITEM_KIND_TEXTURE, typeid(TextureItemC)},
    // An unknown prefix is a plain node.
    {"sparkle->Thing", ITEM_KIND_PLAIN, typeid(SceneItemC)},
};

std::vector<std::uint8_t> save_importer(WzrImporterC& importer) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRT", 4);
  EXPECT_EQ(importer.save(&saver), 0u);
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

void expect_kinds(WzrImporterC& importer) {
  const SceneObjectList& roots = *importer.get_scenegraph();
  ASSERT_EQ(roots.size(), std::size(kKindCases));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const KindCase& c = kKindCases[i];
    SCOPED_TRACE(c.node_name);
    const SceneObjectC& node = *roots[i];
    EXPECT_EQ(node.get_item_kind(), c.kind);
    EXPECT_EQ(typeid(node), c.type);
  }
}

TEST(ItemKinds, NodesBecomeTheirKindWhenReadAndWhenLoaded) {
  std::string text = wzrtest::header() + wzrtest::materials({{}});
  for (const KindCase& c : kKindCases) {
    QuadText q;
    q.name = c.node_name;
    text += wzrtest::quad(q);
  }
  const std::string path = std::string(::testing::TempDir()) + "item_kinds_test.wzr";
  std::ofstream(path, std::ios::binary) << text;
  TestImportInterfaceC host;
  ModulePtr<WzrImporterC> read(new WzrImporterC());
  ASSERT_TRUE(read->load_file(path.c_str(), &host));
  std::remove(path.c_str());
  expect_kinds(*read);

  const std::vector<std::uint8_t> bytes = save_importer(*read);
  MemoryChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRT", 4), 0u);
  ModulePtr<WzrImporterC> loaded(new WzrImporterC());
  ASSERT_EQ(loaded->load(&loader), 0u);
  expect_kinds(*loaded);
}

TEST(ItemKinds, StoredKindsBeyondTheKnownOnesArePlain) {
  for (std::uint8_t kind : {7, 8, 255}) {
    const std::unique_ptr<SceneItemC> item = create_scene_item(kind);
    EXPECT_EQ(typeid(*item), typeid(SceneItemC));
    EXPECT_EQ(item->get_item_kind(), ITEM_KIND_PLAIN);
  }
}

TEST(ItemRandom, IsTheClassicLinearCongruentialSequence) {
  struct Case {
    std::uint32_t seed;
    std::int32_t first[5];
  };
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Case& c : cases) {
    seed_item_random(c.seed);
    for (std::int32_t expected : c.first) {
      EXPECT_EQ(next_item_random(), expected) << "seed " << c.seed;
    }
  }
  // The top of the range scales to the whole of the scale.
  std::int32_t n = 0;
  for (std::uint32_t seed = 0; n != 32767; ++seed) {
    seed_item_random(seed);
    n = next_item_random();
    if (n == 32767) {
      seed_item_random(seed);
      EXPECT_NEAR(next_item_random_scaled(10.0f), 10.0f, 1e-5f);
    }
  }
}

TEST(PointNoiseItem, WithoutAttributesTheSameHundredPointsInTheSquare) {
  PointNoiseItemC cloud;
  std::vector<Vector3C> first;
  cloud.points(first);
  ASSERT_EQ(first.size(), 100u);
  float min_x = 0, max_x = 0, min_y = 0, max_y = 0;
  for (const Vector3C& p : first) {
    EXPECT_LE(std::fabs(p.x), 100.0f);
    EXPECT_LE(std::fabs(p.y), 100.0f);
    EXPECT_EQ(p.z, 0.0f);
    min_x = std::min(min_x, p.x);
    max_x = std::max(max_x, p.x);
    min_y = std::min(min_y, p.y);
    max_y = std::max(max_y, p.y);
  }
  // Spread over all four quadrants, not bunched.
  EXPECT_LT(min_x, -50.0f);
  EXPECT_GT(max_x, 50.0f);
  EXPECT_LT(min_y, -50.0f);
  EXPECT_GT(max_y, 50.0f);
  // Other users of the generator in between change nothing: each draw seeds it.
  StreamItemC stream;
  next_item_random();
  std::vector<Vector3C> second;
  cloud.points(second);
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(second[i], first[i]) << i;
  }
}

TEST(StreamItem, WithoutAttributesTheFlaresAreTheSameAtTheSameTime) {
  StreamItemC stream;
  std::vector<Vector3C> first;
  stream.flare_centres(1234, first);
  ASSERT_EQ(first.size(), 800u);  // 8 threads of 100 flares
  PointNoiseItemC cloud;
  std::vector<Vector3C> ignored;
  cloud.points(ignored);
  std::vector<Vector3C> again;
  stream.flare_centres(1234, again);
  EXPECT_EQ(again.size(), first.size());
  EXPECT_TRUE(std::equal(first.begin(), first.end(), again.begin()));
  // Radius 1 gives r = 0.01: within a unit or so of (-5, -5) across, climbing along z
  // up to the length (500) × 10 × 0.0625.
  for (const Vector3C& p : first) {
    EXPECT_GE(p.x, -6.4f);
    EXPECT_LE(p.x, -3.6f);
    EXPECT_GE(p.y, -6.1f);
    EXPECT_LE(p.y, -3.8f);
    EXPECT_GE(p.z, -0.4f);
    EXPECT_LT(p.z, 312.9f);
  }
  // Later, the flares have moved.
  std::vector<Vector3C> later;
  stream.flare_centres(5000, later);
  EXPECT_FALSE(std::equal(first.begin(), first.end(), later.begin()));
}

TEST(StreamItem, EachStreamDrawsItsSeedWhenMade) {
  seed_item_random(1);
  StreamItemC a;
  StreamItemC b;
  EXPECT_EQ(a.get_seed(), 41u);
  EXPECT_EQ(b.get_seed(), 18467u);
}

TEST(WarpItem, WithoutAttributesTheMeshStaysAsItIs) {
  WarpItemC warp;
  for (const Vector3C& p : {Vector3C(0, 0, 0), Vector3C(1.5f, -2, 3), Vector3C(-100, 7, 0.25f)}) {
    for (std::int32_t t : {-500, 0, 2048, 1 << 30}) {
      EXPECT_EQ(warp.deform(p, t), p);
    }
  }
}

TEST(CrossArrayItem, MarkersOfEveryType) {
  struct Case {
    std::int32_t type;
    std::uint32_t primitive;
    std::size_t vertices;
    Vector3C last;  // the last vertex at size 2
  };
  const Case cases[] = {
      {0, 0 /* points */, 1, {0, 0, 0}},
      {1, 1 /* lines */, 2, {-2, 0, 0}},
      {2, 1, 6, {0, 0, -2}},
      {3, 1, 8, {-2, -2, 0}},
      {4, 1, 24, {-2, 2, -2}},  // the 12 edges of the cube
      {5, 1, 6, {1, -1, 0}},    // the arrow's lower barb
      {6, 1, 4, {2, -2, 0}},
      {7, 1, 4, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const CrossArrayItemC::MarkerC marker = CrossArrayItemC::marker(c.type, 2.0f);
    EXPECT_EQ(marker.primitive, c.primitive);
    ASSERT_EQ(marker.offsets.size(), c.vertices);
    EXPECT_EQ(marker.offsets.back(), c.last);
    for (const Vector3C& v : marker.offsets) {
      EXPECT_LE(std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}), 2.0f);
    }
  }
  // Every cube edge joins two corners that differ in one coordinate.
  const CrossArrayItemC::MarkerC cube = CrossArrayItemC::marker(4, 1.0f);
  for (std::size_t i = 0; i < cube.offsets.size(); i += 2) {
    const Vector3C d = cube.offsets[i] - cube.offsets[i + 1];
    EXPECT_FLOAT_EQ(d.length(), 2.0f) << i;
  }
  for (std::int32_t type : {8, -1, 1000}) {
    EXPECT_TRUE(CrossArrayItemC::marker(type, 1.0f).offsets.empty()) << type;
  }
}

TEST(FacingQuad, CornersAlongTheViewAxesAndTurnedByTheRoll) {
  const FacingQuadC plain = make_facing_quad(Vector3C(1, 0, 0), Vector3C(0, 1, 0), 2, 1, 0);
  const Vector3C expected[4] = {{-2, 1, 0}, {2, 1, 0}, {2, -1, 0}, {-2, -1, 0}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(plain.corner[k], expected[k]) << k;
  }
  // A quarter turn swaps the axes; a view that scales by 3 scales the quad but keeps it
  // a rectangle.
  for (float scale : {1.0f, 3.0f}) {
    SCOPED_TRACE(scale);
    const FacingQuadC turned =
        make_facing_quad(Vector3C(scale, 0, 0), Vector3C(0, scale, 0), 2, 1, 90);
    const Vector3C top = turned.corner[1] - turned.corner[0];
    const Vector3C side = turned.corner[1] - turned.corner[2];
    EXPECT_NEAR(top.length(), 4 * scale, 1e-4f);
    EXPECT_NEAR(side.length(), 2 * scale, 1e-4f);
    EXPECT_NEAR(top.dot(side), 0.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(top.y), 4 * scale, 1e-4f);  // the width now runs along y
    EXPECT_NEAR(turned.corner[0].z, 0.0f, 1e-5f);
  }
}

}  // namespace
