/*
 * Checks the normals a mesh computes in finish(), how it treats indices that name no vertex, and
 * its saved form. A test fills a mesh through the add calls and then calls finish(), since the
 * normal getters give its results. Random meshes are compared with corner_normals_by_definition,
 * small ones with values worked out by hand. The record tests pass a mesh through an in-memory
 * saver and loader, where loading has to rebuild the normals by itself.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "engine/chunk/memory_chunk_loader.h"
#include "engine/chunk/memory_chunk_saver.h"
#include "wzr/scene/mesh.h"

namespace {

std::vector<std::int32_t> face_indices(const MeshC& mesh) {
  std::vector<std::int32_t> out;
  for (std::int32_t i = 0; i < mesh.get_face_index_count(); ++i) {
    out.push_back(mesh.get_face_index(i));
  }
  return out;
}

// These are the normals finish() computed, so a comparison based on them tests the corner step and
// not the face normals themselves.
std::vector<Vector3C> face_normals(const MeshC& mesh) {
  std::vector<Vector3C> out;
  for (std::int32_t i = 0; i < mesh.get_face_normal_count(); ++i) {
    out.push_back(mesh.get_face_normal(i));
  }
  return out;
}

// A random mesh: vertices in a cube, faces on random vertices (so some vertices are
// shared by many faces when vertex_count is small), groups from a few bits.
void fill_random(MeshC& mesh, std::mt19937& random, int vertex_count, int face_count,
                 int group_bits, bool with_groups) {
  std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
  // Both bounds are inclusive, so vertex_count has to be at least 1. Nothing keeps the three
  // corners of a face distinct, so degenerate faces occur too.
  std::uniform_int_distribution<int> vertex(0, vertex_count - 1);
  // With 4 bits the masks run from 0 to 15, so faces that have no bit set come up as well.
  std::uniform_int_distribution<std::uint32_t> group(0, (1u << group_bits) - 1);
  for (int v = 0; v < vertex_count; ++v) {
    mesh.add_vertex(Vector3C(coordinate(random), coordinate(random), coordinate(random)));
  }
  for (int f = 0; f < face_count; ++f) {
    for (int c = 0; c < 3; ++c) {
      mesh.add_face_index(vertex(random));
    }
    if (with_groups) {
      mesh.add_smoothing_group(group(random));
    }
  }
}

TEST(MeshFinish, CornerNormalsEqualTheDefinition) {
  // The cases draw from one generator in turn, so adding or reordering a case changes the meshes
  // of those after it.
  std::mt19937 random(1234);
  struct Case {
    const char* what;
    int vertices, faces, group_bits;
    bool groups;
    bool exact;  // summed in the definition's own order
  };
  const Case cases[] = {
      {"open mesh, groups of 4 bits", 400, 300, 4, true, true},
      {"shared vertices, 2 bits", 60, 200, 2, true, true},
      {"no smoothing groups: all bits", 50, 150, 1, false, true},
      {"busy vertices, 3 bits", 5, 400, 3, true, false},
      {"busy vertices, 12 bits", 4, 1500, 12, true, false},
      {"busy vertices, 16 bits", 3, 3000, 16, true, false},
  };
  for (const Case& c : cases) {
    MeshC mesh;
    fill_random(mesh, random, c.vertices, c.faces, c.group_bits, c.groups);
    mesh.finish();
    const std::vector<Vector3C> expected =
        corner_normals_by_definition(face_indices(mesh), face_normals(mesh), mesh);
    // Asserted first because the loop takes its range from the expected list.
    ASSERT_EQ(mesh.get_corner_normal_count(), static_cast<std::int32_t>(expected.size())) << c.what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Vector3C got = mesh.get_corner_normal(static_cast<std::int32_t>(i));
      // Float sums depend on the order of addition, so cases summed in another order get a small
      // tolerance.
      if (c.exact) {
        ASSERT_EQ(got, expected[i]) << c.what << ", corner " << i;
      } else {
        ASSERT_NEAR(got.x, expected[i].x, 2e-5f) << c.what << ", corner " << i;
        ASSERT_NEAR(got.y, expected[i].y, 2e-5f) << c.what << ", corner " << i;
        ASSERT_NEAR(got.z, expected[i].z, 2e-5f) << c.what << ", corner " << i;
      }
    }
  }
}

// Two triangles of a folded square sharing the edge 0-1.
MeshC& folded_square(MeshC& mesh, std::uint32_t group_a, std::uint32_t group_b) {
  mesh.add_vertex({0, 0, 0});
  mesh.add_vertex({1, 0, 0});
  mesh.add_vertex({0, 1, 0});
  mesh.add_vertex({0, -1, 1});
  // Face 1 runs along the shared edge backwards, so both faces wind the same way. Its edges (-1,
  // 0, 0) and (-1, -1, 1) cross to (0, 1, 1), the fold direction. Corners 0 to 2 belong to face 0
  // and 3 to 5 to face 1.
  for (int i : {0, 1, 2, 1, 0, 3}) {
    mesh.add_face_index(i);
  }
  mesh.add_smoothing_group(group_a);
  mesh.add_smoothing_group(group_b);
  mesh.finish();
  return mesh;
}

TEST(MeshFinish, SmoothingGroups) {
  const Vector3C up(0, 0, 1);
  const float s = 1.0f / std::sqrt(2.0f);
  const Vector3C fold(0, s, s);
  {
    MeshC mesh;
    folded_square(mesh, 0, 0);
    EXPECT_EQ(mesh.get_face_normal(0), up);
    // Group 0 keeps every corner on its own face normal.
    EXPECT_EQ(mesh.get_corner_normal(0), up);
    // Corner 3 lies on vertex 1, which face 0 also uses, yet it keeps the normal of face 1.
    EXPECT_FLOAT_EQ(mesh.get_corner_normal(3).y, fold.y);
  }
  {
    MeshC mesh;
    folded_square(mesh, 1, 3);
    // Shared bit: the shared corners average both faces (own normal counted twice).
    const Vector3C expected = (up * 2 + fold).normalize();
    // The sum is (0, 0.707, 2.707) with length 2.798, so expected is about (0, 0.253, 0.968).
    EXPECT_NEAR(mesh.get_corner_normal(0).z, expected.z, 1e-6f);
    EXPECT_NEAR(mesh.get_corner_normal(0).y, expected.y, 1e-6f);
    EXPECT_EQ(mesh.get_corner_normal(2), up);  // vertex 2 is on one face only
  }
  {
    MeshC mesh;
    // Masks 1 and 2 have no bit in common, so sharing a vertex is not enough to smooth.
    folded_square(mesh, 1, 2);
    EXPECT_EQ(mesh.get_corner_normal(0), up);
  }
}

TEST(MeshFinish, ThousandsOfMasksOnOneVertexStayLinear) {
  // Distinct masks over 32 bits around three vertices: no real mesh has them, and the
  // exact sums would take quadratic time. Finishing still ends quickly with unit normals.
  std::mt19937 random(99);
  MeshC mesh;
  std::uniform_int_distribution<std::uint32_t> any;
  for (int v = 0; v < 3; ++v) {
    // The comparisons give (0, 0, 0), (1, 0, 0) and (0, 1, 0). All faces then have the normal (0,
    // 0, 1), so no sum can cancel out.
    mesh.add_vertex(Vector3C(static_cast<float>(v == 1), static_cast<float>(v == 2), 0.0f));
  }
  for (int f = 0; f < 200000; ++f) {
    for (int c = 0; c < 3; ++c) {
      mesh.add_face_index(c);
    }
    mesh.add_smoothing_group(any(random));
  }
  // Each vertex carries 200000 faces; comparing them pairwise would take about 4 * 10^10 steps per
  // vertex.
  mesh.finish();
  // 997 is no multiple of 3, so the samples fall on all three corners of the faces.
  for (std::int32_t i = 0; i < mesh.get_corner_normal_count(); i += 997) {
    EXPECT_NEAR(mesh.get_corner_normal(i).length(), 1.0f, 1e-5f);
  }
}

TEST(MeshFinish, IndexesThatNameNoVertex) {
  MeshC mesh;
  mesh.add_vertex({0, 0, 0});
  mesh.add_vertex({1, 0, 0});
  mesh.add_vertex({0, 1, 0});
  for (int i : {0, 1, 2, 0, 7, -3, 2, 1}) {  // the second face is broken, the third cut off
    mesh.add_face_index(i);
  }
  mesh.finish();
  // Eight indices make 8 / 3 = 2 whole faces; the two left over get no normals.
  EXPECT_EQ(mesh.get_face_count(), 2);
  EXPECT_EQ(mesh.get_face_normal_count(), 2);
  EXPECT_EQ(mesh.get_corner_normal_count(), 6);
  EXPECT_EQ(mesh.get_face_normal(1), Vector3C(0, 0, 0));
  // Corner 4 belongs to the broken face, whose corners are zero like its face normal.
  EXPECT_EQ(mesh.get_corner_normal(4), Vector3C(0, 0, 0));
  EXPECT_EQ(mesh.get_corner_normal(1), Vector3C(0, 0, 1));
  EXPECT_EQ(mesh.get_smoothing_group(0), 0xFFFFFFFFu);
  EXPECT_EQ(mesh.get_vertex(3), Vector3C(0, 0, 0));
  EXPECT_EQ(mesh.get_face_index(-1), 0);
}

// The mesh is saved inside an outer chunk, which load_mesh opens again before loading. Both must
// use the same "MSH" and 3.
std::vector<std::uint8_t> save_mesh(const MeshC& mesh) {
  MemoryChunkSaverC saver;
  saver.open(nullptr, "MSH", 3);
  saver.begin_chunk(0x7000, 1);
  mesh.save(&saver);
  saver.end_chunk();
  EXPECT_EQ(saver.close(), 0u);
  return saver.get_bytes();
}

u32 load_mesh(const std::vector<std::uint8_t>& bytes, MeshC& mesh) {
  MemoryChunkLoaderC loader(nullptr);
  EXPECT_EQ(loader.open_memory(bytes.data(), static_cast<u32>(bytes.size()), "MSH", 3), 0u);
  EXPECT_EQ(loader.open_chunk(), 0u);
  return mesh.load(&loader);
}

TEST(MeshRecord, RoundTrip) {
  MeshC mesh;
  folded_square(mesh, 1, 3);
  mesh.add_texture_vertex({0.5f, 0.25f});
  for (int i = 0; i < 6; ++i) {
    mesh.add_texture_face_index(0);
    mesh.add_colour_face_index(i % 2);
  }
  mesh.add_colour({1, 0, 0, 1});
  mesh.add_colour({0, 1, 0, 1});
  MeshC loaded;
  EXPECT_EQ(load_mesh(save_mesh(mesh), loaded), 0u);
  EXPECT_EQ(face_indices(loaded), face_indices(mesh));
  EXPECT_EQ(loaded.get_smoothing_group(1), 3u);
  EXPECT_EQ(loaded.get_texture_vertex(0), Vector2C(0.5f, 0.25f));
  EXPECT_EQ(loaded.get_colour(1), ColorC(0, 1, 0, 1));
  // The colour indices alternate 0, 1, so corner 5 holds 5 % 2 = 1.
  EXPECT_EQ(loaded.get_colour_face_index(5), 1);
  // Normals are not stored: loading finishes the mesh.
  EXPECT_EQ(loaded.get_corner_normal_count(), 6);
  EXPECT_EQ(loaded.get_corner_normal(0), mesh.get_corner_normal(0));
}

TEST(MeshRecord, CountsBeyondTheChunkAreRefused) {
  // A face list announcing 2^30 indices in a chunk of a few bytes.
  MemoryChunkSaverC saver;
  saver.open(nullptr, "MSH", 3);
  saver.begin_chunk(0x7000, 1);
  saver.begin_chunk(0x1000, 1);
  const std::int32_t count = 1 << 30;
  saver.write(&count, 4);
  saver.write(&count, 4);
  saver.end_chunk();
  saver.end_chunk();
  ASSERT_EQ(saver.close(), 0u);
  MeshC loaded;
  // The load has to check the count against the chunk before it believes it: 5 reports the
  // refusal, and no index is left in the mesh.
  EXPECT_EQ(load_mesh(saver.get_bytes(), loaded), 5u);
  EXPECT_EQ(loaded.get_face_index_count(), 0);
}

}  // namespace
