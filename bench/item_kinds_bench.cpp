// The scene item kinds at 640 x 480 on the headless device: frames per second of a
// scene holding 10 000 billboards (one node, a vertex cloud of 10 000 points) and a
// 100 000-point cloud, and the kinds' own CPU time per frame: the billboards' array
// fill, the point cloud's and a stream's scattering, and a warp's refill of a mesh of
// about 100 000 corners, each without OpenGL's vertex work.
#include <benchmark/benchmark.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "animation/device/device_list.h"
#include "animation/files/file_handle.h"
#include "animation/params/int_param.h"
#include "animation/params/vector2_param.h"
#include "animation/time/time_base.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_viewport.h"
#include "wzr/effect/wzr_player_effect.h"
#include "wzr/gizmos/attribute_gizmo.h"
#include "wzr/gizmos/render_gizmo.h"
#include "wzr/gizmos/transform_gizmo.h"
#include "wzr/importer/wzr_importer.h"
#include "wzr/scene/billboard_item.h"
#include "wzr/scene/point_noise_item.h"
#include "wzr/scene/stream_item.h"
#include "wzr/scene/warp_item.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kBillboards = 10000;
constexpr int kCloudPoints = 100000;
constexpr int kWarpGrid = 129;  // 2 x 129 x 129 faces: 99 846 corners

// Formats one piece of scene text in a 256-byte stack buffer and adds it to out. snprintf returns
// the length the whole text wanted, and that count is what gets copied, so the text of one call
// has to stay under 256 characters.
void append(std::string& out, const char* format, auto... values) {
  char line[256];
  const int n = std::snprintf(line, sizeof line, format, values...);
  out.append(line, static_cast<std::size_t>(n));
}

// Opens a node at the origin with no rotation and a scale of 1, and leaves its brace open: the
// caller adds the mesh, material and attributes and then the closing brace.
void node_start(std::string& out, const char* name) {
  append(out,
         "*GEOMOBJECT {\n\t*NODE_NAME \"%s\"\n\t*NODE_TM {\n\t\t*TM_POS 0 0 0\n\t\t*TM_ROTAXIS 0 0 1\n"
         "\t\t*TM_ROTANGLE 0\n\t\t*TM_SCALE 1 1 1\n\t\t*TM_SCALEAXIS 0 0 1\n\t\t*TM_SCALEAXISANG 0\n\t}\n",
         name);
}

// The value is printed with %g, which keeps six significant digits and drops the decimal point of
// a whole number: kCloudPoints comes out as 100000, fit for a TYPE_INT, but 1000000 would come out
// as 1e+06.
void attribute(std::string& out, const char* name, const char* type, float value) {
  append(out, "\t\t*CA_NAME \"%s\" {\n\t\t\t*CA_TYPE \"%s\"\n\t\t\t*CA_VALUE %g\n\t\t}\n", name, type, value);
}

std::string scene_header() {
  return
      "*3DSMAX_ASCIIEXPORT\t200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME 100\n"
      "\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n}\n"
      "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
      "\t\t*CONTROL_MAT_DIFFUSE {\n\t\t\tKEY 0 0.8 0.6 0.3\n\t\t}\n\t}\n}\n"
      "*CAMERAOBJECT {\n\t*NODE_NAME \"Cam\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Cam\"\n"
      "\t\t*TM_POS 0 -60 5\n\t}\n\t*NODE_TM {\n\t\t*NODE_NAME \"Cam.Target\"\n\t\t*TM_POS 0 0 0\n"
      "\t}\n\t*CAMERA_SETTINGS {\n\t\t*CAMERA_NEAR 0\n\t\t*CAMERA_FAR 400\n"
      "\t\t*CAMERA_FOV 0.9\n\t}\n}\n";
}

// A camera 60 units in front of a 40-unit cube of billboards and a point cloud of the
// same extent.
std::string kinds_scene() {
  std::string out = scene_header();
  // A fixed seed, so that runs of the same build scatter the billboards alike and their figures
  // can be compared.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> spread(-20.0f, 20.0f);
  node_start(out, "billboard->Flares");
  append(out, "\t*MESH {\n\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES 0\n\t\t*MESH_VERTEX_LIST {\n", kBillboards);
  for (int i = 0; i < kBillboards; ++i) {
    append(out, "\t\t\t*MESH_VERTEX %d %.3f %.3f %.3f\n", i, spread(random), spread(random), spread(random));
  }
  out += "\t\t}\n\t}\n\t*MATERIAL_REF 0\n\t*CUSTOM_ATTRIBUTES {\n";
  attribute(out, "size_x", "TYPE_FLOAT", 0.15f);
  attribute(out, "size_y", "TYPE_FLOAT", 0.15f);
  attribute(out, "angle", "TYPE_FLOAT", 30.0f);
  out += "\t}\n}\n";
  // This node has no mesh: its extent and its number of points are given by attributes alone.
  node_start(out, "pnoise->Cloud");
  out += "\t*MATERIAL_REF 0\n\t*CUSTOM_ATTRIBUTES {\n";
  attribute(out, "scale_x", "TYPE_INT", 20);
  attribute(out, "scale_y", "TYPE_INT", 20);
  attribute(out, "scale_z", "TYPE_INT", 20);
  attribute(out, "density", "TYPE_INT", kCloudPoints);
  out += "\t}\n}\n";
  return out;
}

// A flat grid with a wave, measured on its own.
std::string warp_scene() {
  std::string out = scene_header();
  // 129 cells on a side need 130 vertices: 16 900 vertices for 33 282 faces.
  const int side = kWarpGrid + 1;
  node_start(out, "warp->Sheet");
  append(out, "\t*MESH {\n\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n",
         side * side, 2 * kWarpGrid * kWarpGrid);
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      append(out, "\t\t\t*MESH_VERTEX %d %d %d 0\n", j * side + i, i, j);
    }
  }
  out += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  int face = 0;
  for (int j = 0; j < kWarpGrid; ++j) {
    for (int i = 0; i < kWarpGrid; ++i) {
      // a is the cell's corner nearest the origin, by the numbering j * side + i of the vertex
      // list. For i = 0 and j = 1 it is 130, and the two faces are 130, 131, 261 and 130, 261,
      // 260: they share the diagonal and turn the same way.
      const int a = j * side + i;
      append(out, "\t\t\t*MESH_FACE %d: A: %d B: %d C: %d\n", face++, a, a + 1, a + side + 1);
      append(out, "\t\t\t*MESH_FACE %d: A: %d B: %d C: %d\n", face++, a, a + side + 1, a + side);
    }
  }
  out += "\t\t}\n\t}\n\t*MATERIAL_REF 0\n\t*CUSTOM_ATTRIBUTES {\n";
  attribute(out, "_function", "TYPE_INT", 2);
  attribute(out, "_param01", "TYPE_FLOAT", 0.5f);
  attribute(out, "_param02", "TYPE_FLOAT", 12.0f);
  out += "\t}\n}\n";
  return out;
}

// The device, the two parsed scenes and the player effect that the benchmarks share. Members are
// destroyed in reverse order, so the effect goes before the file handle it was given, the handle
// before the importer it was made from, and the device list last.
struct BenchSceneC {
  BenchSceneC() {
    // The final 0 leaves a variable alone if the environment already has it, so a run can choose
    // its own driver. Both are set before the device is made.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str(), 0);
    const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(kWidth, kHeight));
    device = new OpenGLDeviceC();
    device->get_viewport()->set_layout(layout);
    device->get_viewport()->set_reference_layout(layout);
    devices.add_device(device);
    ok = device->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, kWidth, kHeight, 0,
                             nullptr);
    // Stops at the first failure: without a device neither scene is loaded. The benchmarks that
    // use this struct test ok before they draw or look up a node.
    ok = ok && load(importer, kinds_scene()) && load(warp_importer, warp_scene());
    // load replaces the importer object, so the handle has to take its pointer after loading.
    handle.reset(FileHandleC::create_new(importer.get(), 0));
    effect.reset(WzrPlayerEffectC::create_new());
    effect->set_default_file(0, handle.get());
    effect->get_attribute_gizmo()->get_size_param()->set_val(0, Vector2C(kWidth, kHeight));
    effect->get_transform_gizmo()->get_position_param()->set_val(0, Vector2C(kWidth / 2, kHeight / 2));
    i32 mode = 3;
    effect->get_attribute_gizmo()->get_mode_param()->set_val(0, &mode);
    i32 lighting = 0;
    static_cast<IntParamC*>(effect->get_render_gizmo()->get_parameter(RenderGizmoC::LIGHTING))
        ->set_val(0, &lighting);
  }

  // Passes the text to the importer through a temporary file, since load_file takes a path. The
  // two scenes use the same path one after the other, and the file is removed whether or not it
  // loaded.
  static bool load(ModulePtr<WzrImporterC>& into, const std::string& text) {
    const std::string path = (std::filesystem::temp_directory_path() / "korv_item_kinds_bench.wzr");
    // The stream is a temporary that ends with this statement, so the text is flushed and the file
    // closed before load_file opens it.
    std::ofstream(path, std::ios::binary) << text;
    into.reset(new WzrImporterC());
    const bool loaded = into->load_file(path.c_str(), nullptr);
    std::filesystem::remove(path);
    return loaded;
  }

  // Looks through the scene graph's roots and not their children. The first root of that name
  // decides: null comes back if it is not a Kind, as it does when no root has the name.
  template <typename Kind>
  Kind* node(WzrImporterC& from, const char* name) {
    for (const auto& root : *from.get_scenegraph()) {
      if (root->get_name() == name) {
        return dynamic_cast<Kind*>(root.get());
      }
    }
    return nullptr;
  }

  DeviceListC devices;
  OpenGLDeviceC* device = nullptr;
  TimeBaseC time{120, 4, 0};
  ModulePtr<WzrImporterC> importer;
  ModulePtr<WzrImporterC> warp_importer;
  ModulePtr<FileHandleC> handle;
  ModulePtr<WzrPlayerEffectC> effect;
  bool ok = false;
};

// Built on the first call and kept: the library may call a benchmark function several times to
// settle its iteration count, and the scenes are parsed just once, ahead of the timed loop.
BenchSceneC& bench_scene() {
  static BenchSceneC scene;
  return scene;
}

// Whole frames, finished before the next one starts.
void BM_FramesPerSecond(benchmark::State& state) {
  BenchSceneC& scene = bench_scene();
  if (!scene.ok) {
    state.SkipWithError("no headless device or no scene");
    return;
  }
  std::int32_t t = 0;
  const auto frame = [&] {
    scene.device->activate();
    scene.device->begin_scene();
    scene.device->clear_device(15, ColorC(0, 0, 0, 1), 1.0f, 0);
    scene.device->push_state();
    scene.effect->eval_state(t, &scene.devices, &scene.time);
    scene.device->pop_state();
    scene.device->end_scene();
    glFinish();
    t += 34;
  };
  // The renderer compiles its programs on the first frame that needs them.
  frame();
  for (auto _ : state) {
    frame();
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}
// Wall time, as the CPU time of this thread would miss the time glFinish spends waiting; the fps
// rate is divided by the same clock.
BENCHMARK(BM_FramesPerSecond)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BillboardFill(benchmark::State& state) {
  BenchSceneC& scene = bench_scene();
  BillboardItemC* flares = scene.ok ? scene.node<BillboardItemC>(*scene.importer, "Flares") : nullptr;
  if (flares == nullptr) {
    state.SkipWithError("no billboards");
    return;
  }
  scene.device->activate();
  // Evaluated once outside the loop, so the figure holds the array fill alone.
  flares->evaluate(0, 0);
  for (auto _ : state) {
    flares->refresh_array(ItemDrawArgsC{});
    benchmark::DoNotOptimize(flares->get_array().data());
  }
  state.counters["billboards"] = kBillboards;
}
BENCHMARK(BM_BillboardFill)->Unit(benchmark::kMicrosecond);

void BM_PointCloudScatter(benchmark::State& state) {
  BenchSceneC& scene = bench_scene();
  PointNoiseItemC* cloud = scene.ok ? scene.node<PointNoiseItemC>(*scene.importer, "Cloud") : nullptr;
  if (cloud == nullptr) {
    state.SkipWithError("no point cloud");
    return;
  }
  cloud->evaluate(0, 0);
  std::vector<Vector3C> points;
  // Storage for the whole cloud is reserved before timing, and the vector is reused from pass to
  // pass.
  points.reserve(kCloudPoints);
  for (auto _ : state) {
    cloud->points(points);
    benchmark::DoNotOptimize(points.data());
  }
  state.counters["points"] = static_cast<double>(points.size());
}
BENCHMARK(BM_PointCloudScatter)->Unit(benchmark::kMicrosecond);

void BM_StreamScatter(benchmark::State& state) {
  StreamItemC stream(std::make_shared<ItemRandomC>());  // 8 threads of 100 flares
  std::vector<Vector3C> centres;
  std::int32_t t = 0;
  for (auto _ : state) {
    // t moves before the call, so the passes ask for times 160, 320, 480 and so on.
    stream.flare_centres(t += 160, centres);
    benchmark::DoNotOptimize(centres.data());
  }
  state.counters["flares"] = static_cast<double>(centres.size());
}
BENCHMARK(BM_StreamScatter)->Unit(benchmark::kMicrosecond);

void BM_WarpRefill(benchmark::State& state) {
  BenchSceneC& scene = bench_scene();
  WarpItemC* sheet = scene.ok ? scene.node<WarpItemC>(*scene.warp_importer, "Sheet") : nullptr;
  if (sheet == nullptr) {
    state.SkipWithError("no warp");
    return;
  }
  sheet->evaluate(0, 0);
  ItemDrawArgsC args;
  for (auto _ : state) {
    // A new effect time for each pass, so the sheet is refilled for a later moment rather than the
    // same one.
    args.effect_time += 34;
    sheet->refresh_array(args);
    benchmark::DoNotOptimize(sheet->get_array().data());
  }
  state.counters["corners"] = sheet->get_array_vertex_count();
}
BENCHMARK(BM_WarpRefill)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
