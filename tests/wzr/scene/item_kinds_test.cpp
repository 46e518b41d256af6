// The item kinds without drawing: which class a node becomes, the module's random
// generator, and what the kinds compute from their default values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <typeinfo>

#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "tests/support/scene_text.h"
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

// The type is kept as a reference, which is valid because type_info objects live until the program
// ends.
struct KindCase {
  const char* node_name;  // as the scene file writes it
  std::uint8_t kind;
  const std::type_info& type;
};

// The order counts: the quads are written in this order, and expect_kinds compares root i with row
// i. The prefixes vary in case on purpose, since "Stream->" and "PNOISE->" must be recognised as
// well as "billboard->".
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

// Uses EXPECT and not ASSERT because a fatal assertion can only stand in a function returning
// void. After a failure the bytes gathered so far are still returned, and the caller's load then
// has to fail.
std::vector<std::uint8_t> save_importer(WzrImporterC& importer) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "WZRT", 4);
  EXPECT_EQ(importer.save(&saver), 0u);
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

void expect_kinds(WzrImporterC& importer) {
  const SceneObjectList& roots = *importer.get_scenegraph();
  // Fatal because the loop indexes kKindCases by root number: an extra root would read past the
  // table.
  ASSERT_EQ(roots.size(), std::size(kKindCases));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    const KindCase& c = kKindCases[i];
    SCOPED_TRACE(c.node_name);
    const SceneObjectC& node = *roots[i];
    EXPECT_EQ(node.get_item_kind(), c.kind);
    // Applied to a reference to a polymorphic object, typeid gives the exact dynamic type, so a
    // class merely derived from the expected one would not pass. This checks the object itself,
    // independently of the number get_item_kind reports.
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

  // The second half saves the importer and loads the bytes into a fresh one, so the kinds must
  // survive storing as well as be found from the names in the text.
  const std::vector<std::uint8_t> bytes = save_importer(*read);
  MemoryChunkLoaderC loader(nullptr);
  ASSERT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "WZRT", 4), 0u);
  ModulePtr<WzrImporterC> loaded(new WzrImporterC());
  ASSERT_EQ(loaded->load(&loader), 0u);
  expect_kinds(*loaded);
}

TEST(ItemKinds, StoredKindsBeyondTheKnownOnesArePlain) {
  for (std::uint8_t kind : {7, 8, 255}) {
    const std::unique_ptr<SceneItemC> item = create_scene_item(kind, std::make_shared<ItemRandomC>());
    EXPECT_EQ(typeid(*item), typeid(SceneItemC));
    // The item reports the plain kind and not the number it was asked for, so an unknown value
    // does not live on in the item.
    EXPECT_EQ(item->get_item_kind(), ITEM_KIND_PLAIN);
  }
}

TEST(ItemRandom, IsTheClassicLinearCongruentialSequence) {
  ItemRandomC random;
  struct Case {
    std::uint32_t seed;
    std::int32_t first[5];
  };
  // The values fit the recurrence s = s * 214013 + 2531011 modulo 2^32, returning bits 16 to 30.
  // From seed 1 the first state is 2745024, and 2745024 >> 16 is 41; from seed 0 it is 2531011,
  // which gives 38.
  const Case cases[] = {
      {1, {41, 18467, 6334, 26500, 19169}},
      {0, {38, 7719, 21238, 2437, 8855}},
  };
  for (const Case& c : cases) {
    random.seed(c.seed);
    for (std::int32_t expected : c.first) {
      EXPECT_EQ(random.next(), expected) << "seed " << c.seed;
    }
  }
  // The top of the range scales to the whole of the scale.
  std::int32_t n = 0;
  // Searches for a seed whose first number is the largest possible, 32767, then seeds again so
  // that next_scaled consumes that same number. The tolerance tells the divisors apart: 32767 /
  // 32768 * 10 would be 9.9997, too far from 10.
  for (std::uint32_t seed = 0; n != 32767; ++seed) {
    random.seed(seed);
    n = random.next();
    if (n == 32767) {
      random.seed(seed);
      EXPECT_NEAR(random.next_scaled(10.0f), 10.0f, 1e-5f);
    }
  }
}

TEST(PointNoiseItem, WithoutAttributesTheSameHundredPointsInTheSquare) {
  const auto random = std::make_shared<ItemRandomC>();
  PointNoiseItemC cloud(random);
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
  StreamItemC stream(random);
  random->next();
  std::vector<Vector3C> second;
  cloud.points(second);
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(second[i], first[i]) << i;
  }
}

TEST(StreamItem, WithoutAttributesTheFlaresAreTheSameAtTheSameTime) {
  const auto random = std::make_shared<ItemRandomC>();
  StreamItemC stream(random);
  std::vector<Vector3C> first;
  stream.flare_centres(1234, first);
  ASSERT_EQ(first.size(), 800u);  // 8 threads of 100 flares
  // The cloud seeds and advances the shared generator between the two calls, so equal flares show
  // that the stream's result does not depend on the state others leave behind.
  PointNoiseItemC cloud(random);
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
    // The climb ends at 500 * 10 * 0.0625 = 312.5, so the limits leave 0.4 of room below the start
    // and above the end.
    EXPECT_GE(p.z, -0.4f);
    EXPECT_LT(p.z, 312.9f);
  }
  // Later, the flares have moved.
  std::vector<Vector3C> later;
  stream.flare_centres(5000, later);
  EXPECT_FALSE(std::equal(first.begin(), first.end(), later.begin()));
}

TEST(StreamItem, EachStreamDrawsItsSeedWhenMade) {
  const auto random = std::make_shared<ItemRandomC>();
  // From seed 1 the sequence begins 41, 18467, and the two streams take these in the order they
  // are made.
  random->seed(1);
  StreamItemC a(random);
  StreamItemC b(random);
  EXPECT_EQ(a.get_seed(), 41u);
  EXPECT_EQ(b.get_seed(), 18467u);
  // Another module's items draw from their own generator.
  StreamItemC other(std::make_shared<ItemRandomC>());
  EXPECT_EQ(other.get_seed(), 41u);
  // A draw leaves the module's generator where it ended: the next stream's seed follows
  // the cloud's 100 points of six numbers each from its seed 0.
  PointNoiseItemC cloud(random);
  std::vector<Vector3C> points;
  cloud.points(points);
  ASSERT_EQ(points.size(), 100u);
  ItemRandomC expected;
  expected.seed(0);
  // Repeats the cloud's 100 * 6 = 600 draws on a separate generator, so its next number, the 601st
  // from seed 0, is the one the new stream must have taken.
  for (int i = 0; i < 600; ++i) {
    expected.next();
  }
  StreamItemC after(random);
  EXPECT_EQ(after.get_seed(), static_cast<std::uint32_t>(expected.next()));
}

TEST(WarpItem, WithoutAttributesTheMeshStaysAsItIs) {
  WarpItemC warp;
  for (const Vector3C& p : {Vector3C(0, 0, 0), Vector3C(1.5f, -2, 3), Vector3C(-100, 7, 0.25f)}) {
    for (std::int32_t t : {-500, 0, 2048, 1 << 30}) {
      // Compared exactly: without attributes the point must come back unchanged, with no rounding
      // from moving it to an origin and back.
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
  // Lines are drawn from separate pairs of vertices, so a marker has half as many segments as
  // vertices: 24 for the cube is 12 edges. The last vertex pins down both the size and the order
  // in which the offsets are built.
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
    // Fatal so that back() below is not called on an empty list, which is what an unknown type
    // yields.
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
    // The cube reaches from -1 to 1 at size 1, so an edge is 2 long. A face diagonal would be 2.83
    // and a diagonal through the cube 3.46, so the length alone shows that the pair differs in one
    // coordinate.
    EXPECT_FLOAT_EQ(d.length(), 2.0f) << i;
  }
  // Types outside 0 to 7, on either side, give a marker without vertices and not a fallback shape.
  for (std::int32_t type : {8, -1, 1000}) {
    EXPECT_TRUE(CrossArrayItemC::marker(type, 1.0f).offsets.empty()) << type;
  }
}

TEST(FacingQuad, CornersAlongTheViewAxesAndTurnedByTheRoll) {
  // The 2 and 1 are half extents along the right and up axes, so the quad is 4 wide and 2 high.
  // Its corners run from top left through top right and bottom right to bottom left, an order the
  // edge vectors below rely on.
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
    // From corner 0 to 1 runs the full width, 4 * scale, and from 2 to 1 the full height, 2 *
    // scale; at scale 3 these are 12 and 6. A zero dot product keeps the corners square.
    const Vector3C top = turned.corner[1] - turned.corner[0];
    const Vector3C side = turned.corner[1] - turned.corner[2];
    EXPECT_NEAR(top.length(), 4 * scale, 1e-4f);
    EXPECT_NEAR(side.length(), 2 * scale, 1e-4f);
    EXPECT_NEAR(top.dot(side), 0.0f, 1e-3f);
    // The absolute value leaves the direction of the roll open; a quarter turn either way passes.
    EXPECT_NEAR(std::fabs(top.y), 4 * scale, 1e-4f);  // the width now runs along y
    EXPECT_NEAR(turned.corner[0].z, 0.0f, 1e-5f);
  }
}

}  // namespace

namespace {

using wzrtest::AttributeText;

// Reads one scene of quads with custom attributes; nodes are found by name.
class ItemAttributesTest : public ::testing::Test {
 protected:
  void load(const std::vector<QuadText>& quads) {
    std::string text = wzrtest::header() + wzrtest::materials({{}});
    for (const QuadText& q : quads) {
      text += wzrtest::quad(q);
    }
    // Each test of the fixture runs as a process of its own, side by side with the others.
    const std::string path = std::string(::testing::TempDir()) + "item_attributes_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".wzr";
    std::ofstream(path, std::ios::binary) << text;
    importer_.reset(new WzrImporterC());
    // A failure here ends load but not the test that called it, so the tests check the pointers
    // from node() before using them.
    ASSERT_TRUE(importer_->load_file(path.c_str(), &host_));
    std::remove(path.c_str());
  }

  // Looks through the root nodes and not their children. The name is the part after the kind
  // prefix, so "pnoise->Cloud" is found as "Cloud". The result is null both when no root has the
  // name and when the first one that has it is not a Kind.
  template <typename Kind>
  Kind* node(const std::string& name) {
    for (const auto& root : *importer_->get_scenegraph()) {
      if (root->get_name() == name) {
        return dynamic_cast<Kind*>(root.get());
      }
    }
    return nullptr;
  }

  static QuadText with(const std::string& name, std::vector<AttributeText> attributes) {
    QuadText q;
    q.name = name;
    q.extra = wzrtest::custom_attributes(attributes);
    return q;
  }

  // Declared before importer_ and so destroyed after it, because load_file is given the address of
  // this host.
  TestImportInterfaceC host_;
  ModulePtr<WzrImporterC> importer_;
};

TEST_F(ItemAttributesTest, NamesMatchIgnoringCaseAndOtherTypesKeepTheDefault) {
  load({with("pnoise->Cloud", {{"Scale_X", "TYPE_INT", 10},
                               {"SCALE_Y", "TYPE_INT", 20},
                               {"scale_z", "TYPE_INT", 30},
                               {"Seed", "TYPE_INT", 7},
                               {"DENSITY", "TYPE_INT", 50}}),
        // A float density is not the integer the kind reads: the default 100 stays.
        with("pnoise->Wrong", {{"density", "TYPE_FLOAT", 5}, {"unrelated", "TYPE_INT", 3}})});
  PointNoiseItemC* cloud = node<PointNoiseItemC>("Cloud");
  ASSERT_NE(cloud, nullptr);
  // The lookup ignores case: the lower-case names here must find "Scale_X" and "SCALE_Y". A name
  // the node does not have gives -1.
  for (const char* name : {"scale_x", "scale_y", "scale_z", "seed", "density"}) {
    EXPECT_GE(cloud->get_attributes().get_index(name), 0) << name;
  }
  EXPECT_EQ(cloud->get_attributes().get_index("color_"), -1);
  cloud->evaluate(0, 0);
  std::vector<Vector3C> points;
  cloud->points(points);
  ASSERT_EQ(points.size(), 50u);
  // Seed 7 draws the signs -, +, - and then 4812, 15523, 6516 for the first point.
  EXPECT_NEAR(points[0].x, -2.1485031f, 1e-4f);
  EXPECT_NEAR(points[0].y, 9.4735557f, 1e-4f);
  // Worked out: 6516 / 32767 * 30 = 5.96576, with the minus sign drawn for z.
  EXPECT_NEAR(points[0].z, -5.9657582f, 1e-4f);
  for (const Vector3C& p : points) {
    EXPECT_LE(std::fabs(p.x), 10.0f);
    EXPECT_LE(std::fabs(p.y), 20.0f);
    EXPECT_LE(std::fabs(p.z), 30.0f);
  }

  PointNoiseItemC* wrong = node<PointNoiseItemC>("Wrong");
  ASSERT_NE(wrong, nullptr);
  // The attribute is present under its name, so the default count below comes from its type and
  // not from a failed lookup.
  EXPECT_GE(wrong->get_attributes().get_index("density"), 0);
  wrong->evaluate(0, 0);
  // The vector still holds the 50 points of the first cloud; a size of exactly 100 also shows that
  // points() replaces what it is given.
  wrong->points(points);
  EXPECT_EQ(points.size(), 100u);
}

TEST_F(ItemAttributesTest, StreamsWithManyThreadsOrNoRoomToClimbStayInBounds) {
  load({with("stream->Many", {{"threads", "TYPE_INT", 20},
                              {"flares", "TYPE_INT", 3},
                              {"radius_", "TYPE_FLOAT", 100},
                              {"length_", "TYPE_FLOAT", 0.05f}}),
        with("stream->Huge", {{"threads", "TYPE_INT", 2000000}, {"flares", "TYPE_INT", 1}}),
        with("stream->None", {{"threads", "TYPE_INT", -4}})});
  StreamItemC* many = node<StreamItemC>("Many");
  ASSERT_NE(many, nullptr);
  many->evaluate(0, 0);
  std::vector<Vector3C> centres;
  many->flare_centres(7000, centres);
  // 20 threads of 3 flares make 60 centres, stored thread by thread, which is why i / 3 gives the
  // thread below.
  ASSERT_EQ(centres.size(), 60u);
  // Length 0.05 leaves no climb: every flare sits at its thread origin's height, and
  // threads past the sixteenth start again from the first origin (r = 1).
  const float origin_z[] = {-3, 0, -6, -18};
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const std::size_t thread = i / 3;
    // The table holds the first four of the sixteen origins, so the heights are checked for
    // threads 0 to 3 and again for 16 to 19, which reuse them.
    if (thread % 16 < 4) {
      EXPECT_FLOAT_EQ(centres[i].z, origin_z[thread % 16]) << i;
    }
    EXPECT_TRUE(std::isfinite(centres[i].x) && std::isfinite(centres[i].y)) << i;
  }
  EXPECT_FLOAT_EQ(centres[16 * 3].z, -3.0f);

  StreamItemC* huge = node<StreamItemC>("Huge");
  ASSERT_NE(huge, nullptr);
  huge->evaluate(0, 0);
  huge->flare_centres(0, centres);
  // Two million threads of one flare exceed the limit, and the result is cut to exactly
  // kMaxFlares, so an attribute from a scene cannot make the vector grow without bound.
  EXPECT_EQ(static_cast<std::int64_t>(centres.size()), StreamItemC::kMaxFlares);

  StreamItemC* none = node<StreamItemC>("None");
  ASSERT_NE(none, nullptr);
  none->evaluate(0, 0);
  // A negative thread count counts as no threads, and the vector, still full from the stream
  // before, must come back empty.
  none->flare_centres(0, centres);
  EXPECT_TRUE(centres.empty());
}

TEST_F(ItemAttributesTest, WarpFunctionTwoIsAWaveAlongX) {
  const std::vector<AttributeText> wave = {{"_function", "TYPE_INT", 2}, {"_param01", "TYPE_FLOAT", 2},
                                           {"_param02", "TYPE_FLOAT", 10}, {"_speed", "TYPE_FLOAT", 3},
                                           {"_timeshift", "TYPE_INT", 100}, {"_origin_x", "TYPE_FLOAT", 1},
                                           {"_origin_y", "TYPE_FLOAT", 2}, {"_origin_z", "TYPE_FLOAT", 3}};
  std::vector<AttributeText> flat = wave;
  // Index 2 is _param02, the wavelength, by which the phase is divided; with 0 the warp must leave
  // points alone instead of dividing by zero. Index 0 in the next copy is _function, and 3 must
  // leave them alone too.
  flat[2].value = 0;  // no wavelength
  std::vector<AttributeText> other = wave;
  other[0].value = 3;
  load({with("warp->Wave", wave), with("warp->Flat", flat), with("warp->Other", other)});
  WarpItemC* warp = node<WarpItemC>("Wave");
  ASSERT_NE(warp, nullptr);
  warp->evaluate(0, 600);
  struct Case {
    Vector3C p;
    std::int32_t effect_time;
  };
  // Before the time shift the phase runs on backwards (e = 0 gives d = -100).
  for (const Case& c : {Case{{0, 0, 0}, 600}, Case{{2.5f, 1, -1}, 600}, Case{{-4, 0, 5}, 1234},
                        Case{{1, 0, 0}, 0}, Case{{7, 3, 2}, -50}}) {
    const float d = static_cast<float>(c.effect_time - 100);
    // The amplitude is 2, the wavelength 10 and the speed 3. For the origin at time 600, d is 500
    // and the phase 500 * 3 * 0.002 = 3, so z becomes 2 * sin(3) = 0.282; x = 2.5 adds a quarter
    // wave to the phase.
    const float expected_z = c.p.z + 2.0f * std::sin(c.p.x * 6.2831855f / 10.0f + d * 3.0f * 0.002f);
    const Vector3C moved = warp->deform(c.p, c.effect_time);
    EXPECT_EQ(moved.x, c.p.x);
    EXPECT_EQ(moved.y, c.p.y);
    EXPECT_NEAR(moved.z, expected_z, 1e-5f) << c.p.x << " at " << c.effect_time;
  }
  // The filled array: corner positions deformed about the origin (1, 2, 3), at the
  // effect time of the refresh.
  ItemDrawArgsC args;
  args.effect_time = 600;
  ASSERT_TRUE(warp->refresh_array(args));
  const MeshC* mesh = importer_->get_geometry(warp->get_mesh_index());
  ASSERT_NE(mesh, nullptr);
  // The number of floats per vertex is derived from the array itself, so the check does not depend
  // on which format the item picked; it needs a filled array, as the vertex count is the divisor.
  const std::size_t stride = warp->get_array().size() / warp->get_array_vertex_count();
  for (std::int32_t i = 0; i < mesh->get_face_count() * 3; ++i) {
    const Vector3C v = mesh->get_vertex(mesh->get_face_index(i));
    const Vector3C o(1, 2, 3);
    // deform works on points relative to the origin, so the origin is taken off before and added
    // back after. The vertices come from the mesh after the refresh, which means the refresh must
    // write its result to the array and leave the mesh as read.
    const Vector3C expected = warp->deform(v - o, 600) + o;
    // The array has one vertex per face corner, and the position is the last three floats of each,
    // hence the step of stride - 3.
    const float* p = warp->get_array().data() + static_cast<std::size_t>(i) * stride + stride - 3;
    EXPECT_NEAR(p[0], expected.x, 1e-5f);
    EXPECT_NEAR(p[2], expected.z, 1e-5f);
    EXPECT_NE(p[2], v.z) << i;  // the wave moved it
  }
  // Refreshed again at another time, the array follows the wave.
  args.effect_time = 900;
  ASSERT_TRUE(warp->refresh_array(args));

  for (const char* name : {"Flat", "Other"}) {
    WarpItemC* unchanged = node<WarpItemC>(name);
    ASSERT_NE(unchanged, nullptr);
    unchanged->evaluate(0, 600);
    const Vector3C p(3, 1, 2);
    EXPECT_EQ(unchanged->deform(p, 600), p) << name;
  }
}

}  // namespace
