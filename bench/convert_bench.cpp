// The scene converter's speed: converting a generated plain export of about 100 MB
// (meshes in world space under turned, scaled parents, animated) and the corpus's
// largest exports, each beside reading the same file with SceneFileC alone; the ratio
// of the two is printed for bench/run's table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tools/convert/scene_convert.h"
#include "wzr/text/scene_file.h"

namespace {

namespace fs = std::filesystem;

// Each mesh has 58 x 58 = 3364 vertices. These three constants set the size of the generated file,
// so changing them makes the printed figures incomparable with earlier ones.
constexpr int kMeshCount = 64;
constexpr int kGrid = 58;
constexpr int kKeys = 200;

// Formats one piece and appends it. The result must stay below 256 characters: snprintf returns
// the full length even when it cuts the text, and that length is what gets copied out of the
// buffer.
void append(std::string& out, const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  out.append(line, static_cast<std::size_t>(n));
}

// A plain export: every node's *NODE_TM and vertices in world space, parents before
// children, with textures, vertex colours and position and rotation tracks.
std::string generate_plain_export() {
  // A fixed seed gives the same build the same text on every run, so timings can be compared.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
  std::string out;
  // Room for 110 MiB at once, so the string does not grow from nothing by repeated copying.
  out.reserve(std::size_t{110} << 20);
  out += "*3DSMAX_ASCIIEXPORT\t200\r\n*SCENE {\r\n\t*SCENE_FIRSTFRAME 0\r\n"
         "\t*SCENE_LASTFRAME 1000\r\n\t*SCENE_FRAMESPEED 30\r\n\t*SCENE_TICKSPERFRAME 160\r\n}\r\n";
  const int vertices = kGrid * kGrid;
  // Two triangles for each of the 57 x 57 cells between vertices: 6498 faces.
  const int faces = 2 * (kGrid - 1) * (kGrid - 1);
  for (int m = 0; m < kMeshCount; ++m) {
    append(out, "*GEOMOBJECT {\r\n\t*NODE_NAME \"Mesh%d\"\r\n", m);
    // Halving the number makes a tree in which the parent is already written: Mesh2 and Mesh3 hang
    // under Mesh1, and Mesh63 is six levels below Mesh0. Mesh0 is the only root.
    if (m > 0) {
      append(out, "\t*NODE_PARENT \"Mesh%d\"\r\n", m / 2);
    }
    append(out, "\t*NODE_TM {\r\n\t\t*NODE_NAME \"Mesh%d\"\r\n\t\t*TM_POS %.4f\t%.4f\t%.4f\r\n", m,
           m * 3.0f, m * -2.0f, m * 0.5f);
    // The axis has unit length (0.36 + 0.64 = 1). The angle grows by 0.1 a mesh, so Mesh0 is not
    // turned and Mesh10 is turned by 1.0.
    append(out, "\t\t*TM_ROTAXIS 0.0000\t0.6000\t0.8000\r\n\t\t*TM_ROTANGLE %.4f\r\n", 0.1f * m);
    out += "\t\t*TM_SCALE 1.5000\t1.5000\t1.5000\r\n\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000\r\n"
           "\t\t*TM_SCALEAXISANG 0.0000\r\n\t}\r\n";
    append(out, "\t*MESH {\r\n\t\t*TIMEVALUE 0\r\n\t\t*MESH_NUMVERTEX %d\r\n\t\t*MESH_NUMFACES %d\r\n",
           vertices, faces);
    out += "\t\t*MESH_VERTEX_LIST {\r\n";
    for (int v = 0; v < vertices; ++v) {
      // Vertex 60 is column 2 of row 1. Neighbours lie 1 apart and jitter moves them by at most
      // 0.25, so columns and rows keep their order, while the height varies between -10 and 10.
      append(out, "\t\t\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\r\n", v, m * 3.0f + v % kGrid + jitter(random),
             v / kGrid + jitter(random), jitter(random) * 40.0f);
    }
    out += "\t\t}\r\n\t\t*MESH_FACE_LIST {\r\n";
    int f = 0;
    for (int y = 0; y + 1 < kGrid; ++y) {
      for (int x = 0; x + 1 < kGrid; ++x) {
        // Number of the cell's first corner. The cell is split along the diagonal from a to a +
        // 59: the first cell gives faces 0, 1, 59 and 0, 59, 58, both wound the same way.
        const int a = y * kGrid + x;
        append(out, "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\r\n",
               f++, a, a + 1, a + kGrid + 1);
        append(out, "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0\t *MESH_SMOOTHING 1 \t*MESH_MTLID 0\r\n",
               f++, a, a + kGrid + 1, a + kGrid);
      }
    }
    append(out, "\t\t}\r\n\t\t*MESH_NUMTVERTEX %d\r\n\t\t*MESH_TVERTLIST {\r\n", vertices);
    for (int v = 0; v < vertices; ++v) {
      // The row is divided as an integer before the cast, so vertex 60 gets 2/58 and 1/58.
      // Coordinates stay below 1.
      append(out, "\t\t\t*MESH_TVERT %5d\t%.4f\t%.4f\t0.0000\r\n", v,
             static_cast<float>(v % kGrid) / kGrid, static_cast<float>(v / kGrid) / kGrid);
    }
    append(out, "\t\t}\r\n\t\t*MESH_NUMTVFACES %d\r\n\t\t*MESH_TFACELIST {\r\n", faces);
    // Face numbers start again in each list. There is one texture vertex per mesh vertex in the
    // same order, so the corner numbers are those of the mesh faces; the colour faces further down
    // work alike.
    f = 0;
    for (int y = 0; y + 1 < kGrid; ++y) {
      for (int x = 0; x + 1 < kGrid; ++x) {
        const int a = y * kGrid + x;
        append(out, "\t\t\t*MESH_TFACE %5d\t%d\t%d\t%d\r\n", f++, a, a + 1, a + kGrid + 1);
        append(out, "\t\t\t*MESH_TFACE %5d\t%d\t%d\t%d\r\n", f++, a, a + kGrid + 1, a + kGrid);
      }
    }
    append(out, "\t\t}\r\n\t\t*MESH_NUMCVERTEX %d\r\n\t\t*MESH_CVERTLIST {\r\n", vertices);
    for (int v = 0; v < vertices; ++v) {
      // The three remainders repeat together only after 7 x 11 x 13 = 1001 vertices, which gives
      // many different colours, each component below 1. Vertex 8 gets 1/7, 8/11 and 8/13.
      append(out, "\t\t\t*MESH_VERTCOL %5d\t%.4f\t%.4f\t%.4f\r\n", v, (v % 7) / 7.0f,
             (v % 11) / 11.0f, (v % 13) / 13.0f);
    }
    append(out, "\t\t}\r\n\t\t*MESH_NUMCVFACES %d\r\n\t\t*MESH_CFACELIST {\r\n", faces);
    f = 0;
    for (int y = 0; y + 1 < kGrid; ++y) {
      for (int x = 0; x + 1 < kGrid; ++x) {
        const int a = y * kGrid + x;
        append(out, "\t\t\t*MESH_CFACE %5d\t%d\t%d\t%d\r\n", f++, a, a + 1, a + kGrid + 1);
        append(out, "\t\t\t*MESH_CFACE %5d\t%d\t%d\t%d\r\n", f++, a, a + kGrid + 1, a + kGrid);
      }
    }
    append(out, "\t\t}\r\n\t}\r\n\t*TM_ANIMATION {\r\n\t\t*NODE_NAME \"Mesh%d\"\r\n\t\t*CONTROL_POS_TRACK {\r\n", m);
    for (int k = 0; k < kKeys; ++k) {
      // Key times are in ticks, and the header sets 160 ticks a frame, so there is one key on each
      // of frames 0 to 199.
      append(out, "\t\t\t*CONTROL_POS_SAMPLE %d\t%.4f\t%.4f\t%.4f\r\n", k * 160, 3.0f + jitter(random),
             -2.0f + jitter(random), 0.5f + jitter(random));
    }
    out += "\t\t}\r\n\t\t*CONTROL_ROT_TRACK {\r\n";
    for (int k = 0; k < kKeys; ++k) {
      // The first key has angle 0.1; the later ones lie between 0.0075 and 0.0125.
      append(out, "\t\t\t*CONTROL_ROT_SAMPLE %d\t0.0000\t0.6000\t0.8000\t%.4f\r\n", k * 160,
             k == 0 ? 0.1f : 0.01f + 0.01f * jitter(random));
    }
    out += "\t\t}\r\n\t}\r\n}\r\n";
  }
  return out;
}

// Generates the file on the first call and only returns its path afterwards. Callers fetch the
// path before their timed work, so generation never enters a measurement.
const fs::path& generated_path() {
  static const fs::path path = [] {
    const fs::path p = fs::temp_directory_path() / "korv_convert_bench.ase";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // anyone reads it. Binary mode keeps the written line ends unchanged.
    std::ofstream(p, std::ios::binary) << generate_plain_export();
    return p;
  }();
  return path;
}

const fs::path kCorpus = fs::path(KORV_SOURCE_DIR) / ".." / "shared" / "corpus" / "ase";
// The DenseRange(0, 2) of both corpus benchmarks indexes this table, so its length and those
// ranges must change together.
const char* const kLargestExports[] = {
    "UnvanquishedAssets_map-vega_src.dpkdir__models__mapobjects__vega__vehicle__vehicle.ase",
    "assimp_assimp__test__models__ASE__MotionCaptureROM.ase",
    "UnvanquishedAssets_map-vega_src.dpkdir__models__mapobjects__vega__console__console.ase",
};

// Converts from file to text in memory, with new objects on each call so that nothing is reused
// between passes. DoNotOptimize keeps the compiler from treating the result as unneeded.
bool convert(const fs::path& path) {
  ConvertOptionsC options;
  ConvertedSceneC out;
  std::string error;
  const bool ok = convert_scene_file(path.string(), options, out, error);
  benchmark::DoNotOptimize(out.text.data());
  return ok;
}

// The baseline for convert(): it has the same signature, so both run through the same timing code.
bool read_only(const fs::path& path) {
  SceneFileC reader;
  return reader.load_file(path.c_str(), nullptr);
}

void run_on(benchmark::State& state, const fs::path& path, bool (*work)(const fs::path&)) {
  // The corpus may not be present on a machine; its benchmarks are then reported as skipped with
  // an error and the others still run.
  if (!fs::exists(path)) {
    state.SkipWithError("no such file");
    return;
  }
  for (auto _ : state) {
    if (!work(path)) {
      state.SkipWithError("the file did not convert");
      return;
    }
  }
  // Gives a throughput figure: the file's size counts once for each pass.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(fs::file_size(path)));
}

void BM_ConvertGenerated(benchmark::State& state) { run_on(state, generated_path(), convert); }
// A fixed count, because one pass over a file this large is long enough to time; the library would
// otherwise choose the number itself.
BENCHMARK(BM_ConvertGenerated)->Unit(benchmark::kMillisecond)->Iterations(3);
void BM_ReadGenerated(benchmark::State& state) { run_on(state, generated_path(), read_only); }
BENCHMARK(BM_ReadGenerated)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ConvertCorpus(benchmark::State& state) {
  run_on(state, kCorpus / kLargestExports[state.range(0)], convert);
}
BENCHMARK(BM_ConvertCorpus)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(20);
void BM_ReadCorpus(benchmark::State& state) {
  run_on(state, kCorpus / kLargestExports[state.range(0)], read_only);
}
BENCHMARK(BM_ReadCorpus)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(20);

// CPU seconds of one call, the best of three.
double best_cpu_seconds(const fs::path& path, bool (*work)(const fs::path&)) {
  // Larger than any real time, so the first pass always replaces it. Taking the smallest of three
  // leaves out passes slowed by a cold file cache or other load.
  double best = 1e30;
  for (int i = 0; i < 3; ++i) {
    const std::clock_t start = std::clock();
    work(path);
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  // The figures bench/run reads: converting as a multiple of reading alone (CPU).
  const fs::path& generated = generated_path();
  // Measured apart from the benchmarks above, so the ratio is printed even when a command-line
  // filter leaves them out; the file is then generated by the call just before.
  const double convert_seconds = best_cpu_seconds(generated, convert);
  const double read_seconds = best_cpu_seconds(generated, read_only);
  std::printf("generated plain export of %.1f MB: convert %.3f s, read %.3f s: %.2fx\n",
              static_cast<double>(fs::file_size(generated)) / (1 << 20), convert_seconds, read_seconds,
              convert_seconds / read_seconds);
  // Times are summed before dividing, so slow files weigh more: converting in 0.9 and 0.1 s
  // against reading in 0.3 and 0.1 s gives 2.50x, not the 2.00x that averaging 3 and 1 would.
  double convert_total = 0.0;
  double read_total = 0.0;
  for (const char* name : kLargestExports) {
    const fs::path path = kCorpus / name;
    if (fs::exists(path)) {
      convert_total += best_cpu_seconds(path, convert);
      read_total += best_cpu_seconds(path, read_only);
    }
  }
  // Stays at zero when no corpus file exists; the line is then left out instead of dividing by
  // zero.
  if (read_total > 0.0) {
    std::printf("largest corpus exports: convert %.4f s, read %.4f s: %.2fx\n", convert_total,
                read_total, convert_total / read_total);
  }
  // Must follow the last use: generated_path() would still return this path but not write the file
  // again.
  fs::remove(generated);
  benchmark::Shutdown();
  return 0;
}
