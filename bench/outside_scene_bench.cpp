// Converting scene files of outside formats: the package's 2CylinderEngine.glb and a
// generated binary glTF of a million triangles, each read into the scene model and
// written as scene text, beside assimp's own load of the same file with the same steps
// (what our conversion adds on top of assimp).
#include <benchmark/benchmark.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/convert/assimp_scene.h"
#include "tools/convert/scene_convert.h"
#include "wzr/text/scene_writer.h"

namespace {

namespace fs = std::filesystem;

// Each benchmark hands one path to one of three timed loops, which stop at different depths:
// assimp's import alone, the import turned into the scene model, and the whole conversion to scene
// text. Comparing the three on the same input shows what each layer adds. The engine comes from an
// installed file, while the large grid is built in memory as a binary glTF and written to the
// temporary folder on first use. Both helpers run before the timed loops, so generating the grid
// isn't measured.
const fs::path kEngine =
    "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";

// A grid of side x side quads (two triangles each) as one binary glTF mesh.
std::string grid_glb(int side) {
  std::string bin;
  // The bytes are appended in host order. glTF is little-endian, so the host must be too.
  auto put_float = [&](float f) { bin.append(reinterpret_cast<const char*>(&f), 4); };
  auto put_index = [&](std::uint32_t i) { bin.append(reinterpret_cast<const char*>(&i), 4); };
  const int points = side + 1;
  for (int y = 0; y < points; ++y) {
    for (int x = 0; x < points; ++x) {
      put_float(static_cast<float>(x));
      // The remainder runs from 0 to 4, so heights span 0 to 0.4, matching the accessor's min and
      // max in the JSON; change them together. For x = 1, y = 0 it is 7 % 5 = 2, a height of 0.2.
      put_float(0.1f * static_cast<float>((x * 7 + y * 13) % 5));
      put_float(static_cast<float>(y));
    }
  }
  // Positions fill the buffer up to here, 12 bytes each, so this is both the length of the first
  // bufferView and the offset of the second. With side = 1 that is 4 points, 48 bytes, then 24
  // bytes of indices.
  const std::size_t index_offset = bin.size();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const std::uint32_t a = static_cast<std::uint32_t>(y * points + x);
      // Both triangles wind the same way, facing up the y axis. With side = 1 the indices are 0,
      // 2, 1 and 1, 2, 3.
      for (std::uint32_t i : {a, a + points, a + 1, a + 1, a + points, a + points + 1}) {
        put_index(i);
      }
    }
  }
  const std::size_t vertices = static_cast<std::size_t>(points) * points;
  const std::size_t indices = static_cast<std::size_t>(side) * side * 6;
  std::string json =
      R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":"Grid","mesh":0}],"meshes":[{"primitives":[{"attributes":{"POSITION":0},"indices":1}]}],"accessors":[{"bufferView":0,"componentType":5126,"count":)" +
      std::to_string(vertices) + R"(,"type":"VEC3","min":[0,0,0],"max":[)" + std::to_string(side) +
      ",0.4," + std::to_string(side) + R"(]},{"bufferView":1,"componentType":5125,"count":)" +
      std::to_string(indices) +
      R"(,"type":"SCALAR"}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":)" +
      std::to_string(index_offset) + R"(},{"buffer":0,"byteOffset":)" +
      std::to_string(index_offset) + R"(,"byteLength":)" +
      std::to_string(bin.size() - index_offset) + R"(}],"buffers":[{"byteLength":)" +
      std::to_string(bin.size()) + "}]}";
  // GLB chunks must end on a 4-byte boundary, and JSON is padded with spaces. This has to come
  // before the sizes below are taken. The binary chunk holds only 4-byte values, so it needs no
  // padding.
  while (json.size() % 4 != 0) {
    json += ' ';
  }
  auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The total counts the 12-byte file header and an 8-byte header for each of the two chunks.
  const std::uint32_t total = static_cast<std::uint32_t>(12 + 8 + json.size() + 8 + bin.size());
  // The explicit length keeps the zero byte of the BIN tag, which a plain C string would drop.
  return "glTF" + u32(2) + u32(total) + u32(static_cast<std::uint32_t>(json.size())) + "JSON" +
         json + u32(static_cast<std::uint32_t>(bin.size())) + std::string("BIN\0", 4) + bin;
}

const fs::path& million_triangles() {
  // The static is initialised once per process, so the three benchmarks share one file.
  static const fs::path path = [] {
    const char* base = std::getenv("TMPDIR");
    fs::path p = fs::path(base != nullptr ? base : "/tmp") / "korv_bench_million_triangles.glb";
    // The temporary stream closes at the end of this statement, so the file is flushed before its
    // path is returned.
    std::ofstream(p, std::ios::binary) << grid_glb(708);  // 708 * 708 * 2 = 1,002,528
    return p;
  }();
  return path;
}

void convert(benchmark::State& state, const fs::path& path) {
  if (!fs::exists(path)) {
    state.SkipWithError("file not there");
    return;
  }
  for (auto _ : state) {
    // A fresh result each pass keeps text from carrying over; freeing it is part of the measured
    // time.
    ConvertedSceneC out;
    std::string error;
    if (!convert_scene_file(path.string(), {}, out, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(out.text.data());
  }
}

void model_only(benchmark::State& state, const fs::path& path) {
  if (!fs::exists(path)) {
    state.SkipWithError("file not there");
    return;
  }
  for (auto _ : state) {
    OutsideReadResultC result;
    std::string error;
    auto scene = read_assimp_scene(path.string(), {}, result, error);
    if (scene == nullptr) {
      state.SkipWithError(error.c_str());
      return;
    }
    benchmark::DoNotOptimize(scene.get());
  }
}

// assimp alone with the steps the converter asks of it.
void assimp_alone(benchmark::State& state, const fs::path& path) {
  if (!fs::exists(path)) {
    state.SkipWithError("file not there");
    return;
  }
  for (auto _ : state) {
    Assimp::Importer importer;
    // The importer owns the scene, so the pointer is valid only until the importer is destroyed at
    // the end of the pass.
    const aiScene* scene = importer.ReadFile(
        path.string(), aiProcess_Triangulate | aiProcess_GenSmoothNormals |
                           aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                           aiProcess_ValidateDataStructure);
    if (scene == nullptr) {
      state.SkipWithError(importer.GetErrorString());
      return;
    }
    benchmark::DoNotOptimize(scene);
  }
}

void BM_EngineAssimpAlone(benchmark::State& state) { assimp_alone(state, kEngine); }
void BM_EngineIntoModel(benchmark::State& state) { model_only(state, kEngine); }
void BM_EngineConverted(benchmark::State& state) { convert(state, kEngine); }
void BM_MillionTrianglesAssimpAlone(benchmark::State& state) {
  assimp_alone(state, million_triangles());
}
void BM_MillionTrianglesIntoModel(benchmark::State& state) {
  model_only(state, million_triangles());
}
void BM_MillionTrianglesConverted(benchmark::State& state) { convert(state, million_triangles()); }

BENCHMARK(BM_EngineAssimpAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineIntoModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineConverted)->Unit(benchmark::kMillisecond);
// A fixed count replaces the library's own choice of iterations, which bounds the run on the large
// file.
BENCHMARK(BM_MillionTrianglesAssimpAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MillionTrianglesIntoModel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MillionTrianglesConverted)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
