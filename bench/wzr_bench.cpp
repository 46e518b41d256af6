// Scene file reading speed: a generated scene text of more than 100 MB (many textured,
// coloured meshes and animated nodes), read from memory and from the file; finishing
// one mesh of a million faces; a custom attribute of 200,000 keys; where one whole read's
// time goes; and, when Debian's assimp-utils is installed, the time `assimp info` takes for
// the same file beside ours and beside `korv wzr FILE` as the user runs it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "animation/object/module_object.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/report/scene_report.h"
#include "wzr/scene/mesh.h"
#include "wzr/scene/scene_item.h"
#include "wzr/text/scene_file.h"
#include "platform/file_bytes.h"

namespace {

// These three drive the size of the generated text: each mesh has 60 x 60 = 3,600 vertices and 2 x
// 59 x 59 = 6,962 faces, so 72 meshes make 501,264 faces.
constexpr int kMeshCount = 72;
constexpr int kGrid = 60;  // vertices per side of every mesh
// Keys in each position track and each rotation track. They lie 800 ticks apart, five frames at
// 160 ticks a frame, so the last is at tick 159200, frame 995 of the scene's 1000.
constexpr int kKeys = 200;

// The one copy of the scene, shared by the benchmarks and the timings after them. It is empty
// until main fills it, which has to happen before anything is measured.
std::string& scene_text() {
  static std::string text;
  return text;
}

std::filesystem::path scene_path() {
  return std::filesystem::temp_directory_path() / "korv_wzr_bench.ase";
}

// Formats one piece of text and appends it. A piece must stay under 256 characters: snprintf
// returns the length of the full text, and that length is what is copied from the buffer.
void append(std::string& out, const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  out.append(line, static_cast<std::size_t>(n));
}

// Builds the scene in memory, mesh by mesh. The fixed seed makes runs of the same build read the
// same text, so their figures can be compared.
std::string generate_scene() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> jitter(-0.25f, 0.25f);
  std::string out;
  // One large reservation up front spares the repeated copying of a growing string; a longer text
  // would still fit by growing.
  out.reserve(std::size_t{120} << 20);
  out += "*3DSMAX_ASCIIEXPORT\t200\r\n*SCENE {\r\n\t*SCENE_FIRSTFRAME 0\r\n"
         "\t*SCENE_LASTFRAME 1000\r\n\t*SCENE_FRAMESPEED 30\r\n\t*SCENE_TICKSPERFRAME 160\r\n}\r\n";
  out += "*MATERIAL_LIST {\r\n\t*MATERIAL_COUNT 1\r\n\t*MATERIAL 0 {\r\n\t\t*MATERIAL_SHINE 0.5\r\n"
         "\t\t*MAP_DIFFUSE {\r\n\t\t\t*BITMAP \"maps\\\\tiles.png\"\r\n\t\t}\r\n\t}\r\n}\r\n";
  const int vertices = kGrid * kGrid;
  const int faces = 2 * (kGrid - 1) * (kGrid - 1);
  for (int m = 0; m < kMeshCount; ++m) {
    append(out, "*GEOMOBJECT {\r\n\t*NODE_NAME \"Mesh%d\"\r\n", m);
    if (m > 0) {
      // The halved index makes a tree under Mesh0: Mesh5 hangs from Mesh2, Mesh2 from Mesh1. A
      // parent has a lower number than its child, so it already stands earlier in the text.
      append(out, "\t*NODE_PARENT \"Mesh%d\"\r\n", m / 2);
    }
    out += "\t*NODE_TM {\r\n\t\t*TM_POS 1.0000\t2.0000\t3.0000\r\n\t\t*TM_ROTAXIS 0.0000\t0.0000\t1.0000\r\n"
           "\t\t*TM_ROTANGLE 0.5000\r\n\t\t*TM_SCALE 1.0000\t1.0000\t1.0000\r\n"
           "\t\t*TM_SCALEAXIS 0.0000\t0.0000\t0.0000\r\n\t\t*TM_SCALEAXISANG 0.0000\r\n\t}\r\n";
    append(out, "\t*MESH {\r\n\t\t*MESH_NUMVERTEX %d\r\n\t\t*MESH_NUMFACES %d\r\n", vertices, faces);
    out += "\t\t*MESH_VERTEX_LIST {\r\n";
    for (int v = 0; v < vertices; ++v) {
      // The column gives x and the row gives y. Neighbours are 1 apart and each moves by at most
      // 0.25, so the grid does not fold over; z spreads over about -10 to 10.
      append(out, "\t\t\t*MESH_VERTEX %5d\t%.4f\t%.4f\t%.4f\r\n", v, v % kGrid + jitter(random),
             v / kGrid + jitter(random), jitter(random) * 40.0f);
    }
    out += "\t\t}\r\n\t\t*MESH_FACE_LIST {\r\n";
    int f = 0;
    for (int y = 0; y + 1 < kGrid; ++y) {
      for (int x = 0; x + 1 < kGrid; ++x) {
        const int a = y * kGrid + x;
        // Bands eight squares wide take the values 1, 2, 4, 8 and then 1 again, so neighbouring
        // bands differ in their smoothing group.
        const unsigned group = 1u << ((x / 8) % 4);
        // Each square becomes two triangles that share the diagonal from a to a + 61. The first
        // square gives 0, 1, 61 and 0, 61, 60.
        append(out, "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0 SG: %u\t*MESH_MTLID 0\r\n",
               f++, a, a + 1, a + kGrid + 1, group);
        append(out, "\t\t\t*MESH_FACE %5d:    A: %5d B: %5d C: %5d AB:    1 BC:    1 CA:    0 SG: %u\t*MESH_MTLID 0\r\n",
               f++, a, a + kGrid + 1, a + kGrid, group);
      }
    }
    append(out, "\t\t}\r\n\t\t*MESH_NUMTVERTEX %d\r\n\t\t*MESH_TVERTLIST {\r\n", vertices);
    for (int v = 0; v < vertices; ++v) {
      append(out, "\t\t\t*MESH_TVERT %5d\t%.4f\t%.4f\t0.0000\r\n", v,
             static_cast<float>(v % kGrid) / kGrid, static_cast<float>(v / kGrid) / kGrid);
    }
    append(out, "\t\t}\r\n\t\t*MESH_NUMTVFACES %d\r\n\t\t*MESH_TFACELIST {\r\n", faces);
    // Texture faces are numbered from 0 again and written in the same order as the mesh faces, so
    // number f means the same triangle in both lists. The colour faces below do likewise.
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
    // Closes the colour face list and the mesh but leaves the node open, because the material
    // reference and the animation belong to the node.
    out += "\t\t}\r\n\t}\r\n\t*MATERIAL_REF 0\r\n\t*TM_ANIMATION {\r\n\t\t*CONTROL_POS_TCB {\r\n";
    for (int k = 0; k < kKeys; ++k) {
      append(out, "\t\t\t*CONTROL_TCB_POS_KEY %d\t%.4f\t%.4f\t%.4f\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\r\n",
             k * 800, jitter(random) * 100, jitter(random) * 100, jitter(random) * 100);
    }
    out += "\t\t}\r\n\t\t*CONTROL_ROT_TCB {\r\n";
    for (int k = 0; k < kKeys; ++k) {
      append(out, "\t\t\t*CONTROL_TCB_ROT_KEY %d\t0.0000\t0.0000\t1.0000\t%.4f\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\r\n",
             k * 800, 0.3f + jitter(random));
    }
    out += "\t\t}\r\n\t}\r\n}\r\n";
  }
  return out;
}

// Each pass uses a new reader, so nothing carries over from the last one; destroying the reader is
// part of the measured time too.
void BM_ReadSceneFromMemory(benchmark::State& state) {
  const std::string& text = scene_text();
  for (auto _ : state) {
    SceneFileC reader;
    benchmark::DoNotOptimize(reader.read_text(text, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ReadSceneFromMemory)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReadSceneFromFile(benchmark::State& state) {
  const std::string path = scene_path().string();
  for (auto _ : state) {
    SceneFileC reader;
    benchmark::DoNotOptimize(reader.load_file(path.c_str(), nullptr));
  }
  // The file holds exactly the bytes of the text in memory, so the text's size serves for the
  // throughput here as well.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(scene_text().size()));
}
BENCHMARK(BM_ReadSceneFromFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// One custom attribute sampled at every frame for almost two hours: 200,000 keys that
// become one controller of document ticks (keys are appended, then sorted once).
void BM_ReadLongAttributeTrack(benchmark::State& state) {
  // Built once, on the first call, and outside the timed loop. Keys are 160 ticks apart, one frame
  // each, with values from 0.5 to 16.5: key 18 is at tick 2880 with the value 1.5.
  static const std::string text = [] {
    std::string out =
        "*3DSMAX_ASCIIEXPORT 200\r\n*SCENE {\r\n*SCENE_FRAMESPEED 30\r\n*SCENE_TICKSPERFRAME 160\r\n}\r\n"
        "*HELPEROBJECT {\r\n*NODE_NAME \"Controls\"\r\n*CUSTOM_ATTRIBUTES {\r\n*CA_NAME \"speed\" {\r\n"
        "*CONTROL_FLOAT_SAMPLE {\r\n";
    for (int i = 0; i < 200000; ++i) {
      out += "*CONTROL_FLOAT_KEY " + std::to_string(i * 160) + " " + std::to_string(i % 17) + ".5\r\n";
    }
    // Four closing braces, for the sample track, the attribute, the attribute list and the helper
    // node.
    return out + "}\r\n}\r\n}\r\n}\r\n";
  }();
  for (auto _ : state) {
    SceneFileC reader;
    benchmark::DoNotOptimize(reader.read_text(text, nullptr));
  }
  state.counters["keys"] = 200000;
}
BENCHMARK(BM_ReadLongAttributeTrack)->Unit(benchmark::kMillisecond)->Iterations(3);

// A grid of 708 x 708 vertices: 1,000,000 faces (smoothing groups in bands).
MeshC& million_face_mesh() {
  static MeshC mesh;
  // The mesh is kept between calls, and the vertex count tells whether it is already built.
  if (mesh.get_vertex_count() == 0) {
    constexpr int n = 708;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        mesh.add_vertex(Vector3C(static_cast<float>(x), static_cast<float>(y),
                                 static_cast<float>((x * 7 + y * 3) % 5)));
      }
    }
    int faces = 0;
    // 707 x 707 squares of two triangles give 999,698 faces, so the loops end with the grid and
    // not at the limit.
    for (int y = 0; y + 1 < n && faces < 1000000; ++y) {
      for (int x = 0; x + 1 < n && faces < 1000000; ++x) {
        const int a = y * n + x;
        for (int i : {a, a + 1, a + n + 1, a, a + n + 1, a + n}) {
          mesh.add_face_index(i);
        }
        // One group for each of the two triangles just added, so the groups stay in step with the
        // faces. Bands 16 squares wide take 1, 2, 4 in turn.
        mesh.add_smoothing_group(1u << ((x / 16) % 3));
        mesh.add_smoothing_group(1u << ((x / 16) % 3));
        faces += 2;
      }
    }
  }
  return mesh;
}

void BM_FinishMillionFaceMesh(benchmark::State& state) {
  // Fetched before the loop, so building the grid is not timed. Every pass finishes this same mesh
  // again.
  MeshC& mesh = million_face_mesh();
  for (auto _ : state) {
    mesh.finish();
    benchmark::DoNotOptimize(mesh.get_corner_normal(0));
  }
  state.counters["faces"] = mesh.get_face_count();
}
BENCHMARK(BM_FinishMillionFaceMesh)->Unit(benchmark::kMillisecond)->Iterations(5);

// The first read of a process also pays the kernel for every page of the new scene's
// memory, as an import in a fresh player does; later reads reuse freed memory.
void time_first_read() {
  const std::clock_t start = std::clock();
  {
    // The inner block destroys the reader before the clock is read, so freeing the scene counts as
    // well.
    SceneFileC reader;
    reader.read_text(scene_text(), nullptr);
  }
  const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  std::printf("first read in this process: %.3f s of CPU time, %.0f MB/s\n", cpu,
              static_cast<double>(scene_text().size()) / (1 << 20) / cpu);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// CPU seconds of a shell command's children, from the shell's own "times" report
// (second line: user and system time of the children, as "1m2.345s 0m0.678s").
double child_cpu_seconds(const std::string& command, int& status) {
  // The single quotes keep $? for the inner shell, so the command itself must not contain one. The
  // command's own output is dropped, which leaves three lines: its exit code, the shell's own
  // times and the children's times.
  std::FILE* pipe = popen(("sh -c '" + command + " >/dev/null 2>&1; echo $?; times'").c_str(), "r");
  if (pipe == nullptr) {
    status = -1;
    return 0.0;
  }
  char line[256];
  std::vector<std::string> lines;
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    lines.emplace_back(line);
  }
  pclose(pipe);
  status = lines.empty() ? -1 : std::atoi(lines[0].c_str());
  // Without the children's line there is no time to report; the result is 0.0 and status keeps the
  // exit code, or -1 when nothing was printed.
  if (lines.size() < 3) {
    return 0.0;
  }
  double total = 0.0;
  int minutes = 0;
  double seconds = 0.0;
  const char* p = lines[2].c_str();
  for (int field = 0; field < 2; ++field) {
    int used = 0;
    // %n stores how far the scan got and is not counted in the result, hence the 2. "1m2.345s
    // 0m0.678s" gives 62.345 and moves on 8 characters, then adds 0.678, for 63.023 in all.
    if (std::sscanf(p, " %dm%lfs%n", &minutes, &seconds, &used) == 2) {
      total += minutes * 60 + seconds;
      p += used;
    }
  }
  return total;
}

// Where the time of one whole read goes: reading the file into memory, scanning it and
// building the scene (finishing the meshes is part of that, and is timed again alone),
// and writing korv wzr's report. CPU seconds, each the best of three.
void time_the_phases() {
  const std::string path = scene_path().string();
  double reading = 1e9;
  double building = 1e9;
  double finishing = 1e9;
  double reporting = 1e9;
  for (int round = 0; round < 3; ++round) {
    std::clock_t start = std::clock();
    korv::FileBytesC file;
    // The read is limited to kSceneFileLimit. If it fails, the reason is printed and no phase
    // figures follow.
    if (!file.read(path.c_str(), kSceneFileLimit)) {
      std::printf("cannot read %s: %s\n", path.c_str(), file.error().c_str());
      return;
    }
    reading = std::min(reading, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    start = std::clock();
    // The reader lives to the end of the round, so destroying it falls into none of the phases.
    SceneFileC reader;
    reader.read_text(file.bytes(), nullptr);
    building = std::min(building, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    start = std::clock();
    for (const auto& mesh : reader.get_scene().meshes) {
      mesh->finish();
    }
    finishing = std::min(finishing, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    // The report needs an importer with the scene loaded. That load happens before the clock
    // restarts, so only describe_scene is timed.
    ModulePtr<WzrImporterC> importer(new WzrImporterC());
    importer->load_file(path.c_str(), nullptr);
    start = std::clock();
    const std::string report = describe_scene(*importer, false, std::nullopt);
    reporting = std::min(reporting, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
    benchmark::DoNotOptimize(report.data());
  }
  std::printf("phases, CPU time: reading the file %.3f s, scanning and building %.3f s (finishing "
              "the meshes %.3f s of it), the report %.3f s\n",
              reading, building, finishing, reporting);
}

// One whole read three ways, in turns, three times (the best of each counts, which is
// fairest on a busy machine): SceneFileC::load_file in this process, `korv wzr FILE` as
// the user runs it, and `assimp info FILE`.
void compare_with_assimp() {
  const std::string path = scene_path().string();
  const double megabytes = static_cast<double>(scene_text().size()) / (1 << 20);
  if (std::system("command -v assimp >/dev/null 2>&1") != 0) {
    std::printf("assimp is not installed (Debian: assimp-utils); no comparison\n");
    return;
  }
  const std::string korv = KORV_EXECUTABLE;
  const bool have_korv = std::filesystem::exists(korv);
  struct Best {
    double cpu = 1e9;
    double wall = 1e9;
    // The two minima are kept apart, so the best CPU time and the best wall time may come from
    // different rounds.
    void take(double c, double w) {
      cpu = std::min(cpu, c);
      wall = std::min(wall, w);
    }
  } ours, command, theirs;
  int status = 0;
  int korv_status = 0;
  // Taking turns within a round spreads a passing load on the machine over all three contenders
  // instead of hitting one.
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    const std::clock_t cpu_start = std::clock();
    {
      SceneFileC reader;
      reader.load_file(path.c_str(), nullptr);
    }
    ours.take(static_cast<double>(std::clock() - cpu_start) / CLOCKS_PER_SEC, seconds_since(start));
    if (have_korv) {
      start = std::chrono::steady_clock::now();
      const double cpu = child_cpu_seconds(korv + " wzr " + path, korv_status);
      command.take(cpu, seconds_since(start));
    }
    start = std::chrono::steady_clock::now();
    const double cpu = child_cpu_seconds("assimp info " + path, status);
    theirs.take(cpu, seconds_since(start));
  }
  // The factor is their time divided by ours: 6 s against 1 s prints 6.0x. The goal is only
  // printed, and the exit code is that of the last round.
  std::printf("scene file %.1f MB read from the file, CPU time: ours %.3f s (%.0f MB/s), "
              "assimp info %.3f s (%.0f MB/s, exit %d): %.1fx (goal >= 5x)\n",
              megabytes, ours.cpu, megabytes / ours.cpu, theirs.cpu, megabytes / theirs.cpu, status,
              theirs.cpu / ours.cpu);
  std::printf("  wall clock: ours %.3f s, assimp info %.3f s: %.1fx (goal >= 5x)\n", ours.wall, theirs.wall,
              theirs.wall / ours.wall);
  if (!have_korv) {
    std::printf("korv is not built at %s; no comparison of korv wzr\n", korv.c_str());
    return;
  }
  std::printf("korv wzr FILE, CPU time: %.3f s (%.0f MB/s, exit %d), assimp info %.3f s: %.1fx (goal >= 5x)\n",
              command.cpu, megabytes / command.cpu, korv_status, theirs.cpu, theirs.cpu / command.cpu);
  std::printf("  wall clock: korv wzr %.3f s, assimp info %.3f s: %.1fx (goal >= 5x)\n", command.wall,
              theirs.wall, theirs.wall / command.wall);
}

}  // namespace

int main(int argc, char** argv) {
  scene_text() = generate_scene();
  // The temporary stream is closed at the end of this statement, so the whole file is written
  // before anything reads it.
  std::ofstream(scene_path(), std::ios::binary) << scene_text();
  std::printf("generated %s: %.1f MB, %d meshes of %d faces\n", scene_path().c_str(),
              static_cast<double>(scene_text().size()) / (1 << 20), kMeshCount,
              2 * (kGrid - 1) * (kGrid - 1));
  benchmark::Initialize(&argc, argv);
  // Has to come before the benchmarks, whose reads would leave freed memory behind for this one to
  // reuse.
  time_first_read();
  benchmark::RunSpecifiedBenchmarks();
  time_the_phases();
  compare_with_assimp();
  // Removed last, since the file benchmark, the phases and the comparison all read it.
  std::filesystem::remove(scene_path());
  return 0;
}
