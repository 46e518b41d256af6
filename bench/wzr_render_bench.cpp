// The WZR Player effect drawing a scene of about 100 000 triangles (a 224 x 224 grid of
// coloured, lit quads) at 640 x 480 on the headless device: frames per second in modes
// 3 (vertex arrays), 5 (flat, immediate) and 7 (vertex colours, immediate), and the
// effect's own CPU time per frame with the per-vertex OpenGL calls made free.
//
// Making OpenGL "free": the effect is linked in statically, so the drawing functions
// defined below are the ones its calls reach. They forward to the driver, except while
// a CPU measurement runs, when they return at once; the state calls still go to the
// driver, but the driver's vertex work (the bulk of a frame) is gone.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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
#include "wzr/gizmos/transform_gizmo.h"
#include "wzr/importer/wzr_importer.h"

namespace {

// Read by each wrapper below on every call. BM_EffectCpuTime raises it just around eval_state, so
// frame setup, clears and the whole-frame benchmark still reach the driver.
bool free_drawing = false;

// RTLD_NEXT starts the search after the object making the call, so it finds the library's function
// and not the wrapper of the same name defined here; a default lookup could return the wrapper
// itself and recurse forever. Fn has to match the real signature, because the cast from dlsym's
// void pointer checks nothing.
template <typename Fn>
Fn driver(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
  // Looked up on the first call and kept, whatever the flag says. Later calls cost a guard check
  // and a branch, which is what remains of a drawing call in the CPU measurement.
  static auto real = driver<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
  if (!free_drawing) real(mode, first, count);
}
void glInterleavedArrays(GLenum format, GLsizei stride, const GLvoid* pointer) {
  static auto real = driver<void (*)(GLenum, GLsizei, const GLvoid*)>("glInterleavedArrays");
  // Skipping this leaves the driver's array pointers stale, which does no harm because
  // glDrawArrays is skipped under the same flag.
  if (!free_drawing) real(format, stride, pointer);
}
void glBegin(GLenum mode) {
  static auto real = driver<void (*)(GLenum)>("glBegin");
  // glBegin and glEnd test the same flag, so it may change only between primitives; changed inside
  // a pair, the driver would see one half without the other.
  if (!free_drawing) real(mode);
}
void glEnd() {
  static auto real = driver<void (*)()>("glEnd");
  if (!free_drawing) real();
}
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) {
  static auto real = driver<void (*)(GLfloat, GLfloat, GLfloat)>("glVertex3f");
  if (!free_drawing) real(x, y, z);
}
void glNormal3f(GLfloat x, GLfloat y, GLfloat z) {
  static auto real = driver<void (*)(GLfloat, GLfloat, GLfloat)>("glNormal3f");
  if (!free_drawing) real(x, y, z);
}
void glColor4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  static auto real = driver<void (*)(GLfloat, GLfloat, GLfloat, GLfloat)>("glColor4f");
  if (!free_drawing) real(r, g, b, a);
}
void glVertex3fv(const GLfloat* v) {
  static auto real = driver<void (*)(const GLfloat*)>("glVertex3fv");
  if (!free_drawing) real(v);
}
void glNormal3fv(const GLfloat* v) {
  static auto real = driver<void (*)(const GLfloat*)>("glNormal3fv");
  if (!free_drawing) real(v);
}
void glColor4fv(const GLfloat* v) {
  static auto real = driver<void (*)(const GLfloat*)>("glColor4fv");
  if (!free_drawing) real(v);
}
void glTexCoord2f(GLfloat s, GLfloat t) {
  static auto real = driver<void (*)(GLfloat, GLfloat)>("glTexCoord2f");
  if (!free_drawing) real(s, t);
}

}  // extern "C"

namespace {

constexpr int kGrid = 224;  // quads per side: 2 x 224 x 224 = 100 352 triangles
constexpr int kWidth = 640;
constexpr int kHeight = 480;

void append(std::string& out, const char* format, auto... values) {
  char line[256];
  // snprintf returns the length of the full text, even if it had to cut it, so each formatted
  // piece has to stay below 256 characters for the append to be right.
  const int n = std::snprintf(line, sizeof line, format, values...);
  out.append(line, static_cast<std::size_t>(n));
}

std::string grid_scene() {
  const int side = kGrid + 1;
  std::string out;
  out +=
      "*3DSMAX_ASCIIEXPORT\t200\n*SCENE {\n\t*SCENE_FIRSTFRAME 0\n\t*SCENE_LASTFRAME 100\n"
      "\t*SCENE_FRAMESPEED 30\n\t*SCENE_TICKSPERFRAME 160\n}\n"
      "*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
      "\t\t*CONTROL_MAT_DIFFUSE {\n\t\t\tKEY 0 0.8 0.6 0.3\n\t\t}\n\t}\n}\n"
      "*CAMERAOBJECT {\n\t*NODE_NAME \"Cam\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Cam\"\n"
      "\t\t*TM_POS 0 -5 1\n\t}\n\t*NODE_TM {\n\t\t*NODE_NAME \"Cam.Target\"\n\t\t*TM_POS 0 0 0\n"
      "\t}\n\t*CAMERA_SETTINGS {\n\t\t*CAMERA_NEAR 0\n\t\t*CAMERA_FAR 100\n"
      "\t\t*CAMERA_FOV 0.9\n\t}\n}\n"
      "*LIGHTOBJECT {\n\t*NODE_NAME \"Key\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Key\"\n"
      "\t\t*TM_POS 2 -5 4\n\t}\n}\n"
      "*GEOMOBJECT {\n\t*NODE_NAME \"Grid\"\n\t*NODE_TM {\n\t\t*TM_POS 0 0 0\n"
      "\t\t*TM_ROTAXIS 0 0 1\n\t\t*TM_ROTANGLE 0\n\t\t*TM_SCALE 1 1 1\n"
      "\t\t*TM_SCALEAXIS 0 0 1\n\t\t*TM_SCALEAXISANG 0\n\t}\n\t*MESH {\n";
  // The importer gets the counts before the lists: 225 x 225 = 50 625 vertices and 100 352 faces.
  // They have to agree with the loops below.
  append(out, "\t\t*MESH_NUMVERTEX %d\n\t\t*MESH_NUMFACES %d\n\t\t*MESH_VERTEX_LIST {\n",
         side * side, 2 * kGrid * kGrid);
  for (int j = 0; j < side; ++j) {
    for (int i = 0; i < side; ++i) {
      // Multiplying by 4.0f first keeps the division in floating point: i = 0 gives -2, i = 112
      // gives 0 and i = 224 gives 2.
      const float x = -2.0f + 4.0f * i / kGrid;
      const float z = -2.0f + 4.0f * j / kGrid;
      // Vertices are numbered row by row, j * side + i, which the face loop relies on. The sine
      // and cosine ripple of up to 0.1 in y keeps the grid from being flat, so the face directions
      // differ across it.
      append(out, "\t\t\t*MESH_VERTEX %d %.4f %.4f %.4f\n", j * side + i, x,
             0.1 * std::sin(3.0 * x) * std::cos(2.0 * z), z);
    }
  }
  out += "\t\t}\n\t\t*MESH_FACE_LIST {\n";
  int face = 0;
  for (int j = 0; j < kGrid; ++j) {
    for (int i = 0; i < kGrid; ++i) {
      // The quad's corner with the lowest index. Quad 0 becomes triangles 0, 1, 226 and 0, 226,
      // 225: they share the diagonal and run the same way round, so both face the same side.
      const int a = j * side + i;
      append(out, "\t\t\t*MESH_FACE %d: A: %d B: %d C: %d SG: 1\n", face++, a, a + 1, a + side + 1);
      append(out, "\t\t\t*MESH_FACE %d: A: %d B: %d C: %d SG: 1\n", face++, a, a + side + 1, a + side);
    }
  }
  append(out, "\t\t}\n\t\t*MESH_NUMCVERTEX %d\n\t\t*MESH_CVERTLIST {\n", side);
  for (int i = 0; i < side; ++i) {
    // One colour per grid column rather than per vertex: column 0 is 0.000 1.000 0.5 and column
    // 224 is 0.996 0.004 0.5.
    append(out, "\t\t\t*MESH_VERTCOL %d %.3f %.3f 0.5\n", i, static_cast<float>(i) / side,
           1.0f - static_cast<float>(i) / side);
  }
  append(out, "\t\t}\n\t\t*MESH_NUMCVFACES %d\n\t\t*MESH_CFACELIST {\n", 2 * kGrid * kGrid);
  // Numbering restarts so that colour face n belongs to mesh face n; both pairs of loops have to
  // visit the quads in the same order.
  face = 0;
  for (int j = 0; j < kGrid; ++j) {
    for (int i = 0; i < kGrid; ++i) {
      // The colour indices are the columns of the matching mesh corners: a, a + 1, a + side + 1
      // lie in columns i, i + 1, i + 1, and the second triangle's corners in i, i + 1, i.
      append(out, "\t\t\t*MESH_CFACE %d %d %d %d\n", face++, i, i + 1, i + 1);
      append(out, "\t\t\t*MESH_CFACE %d %d %d %d\n", face++, i, i + 1, i);
    }
  }
  out += "\t\t}\n\t}\n\t*MATERIAL_REF 0\n}\n";
  return out;
}

// One device, one imported grid and one effect for the whole run.
struct BenchSceneC {
  BenchSceneC() {
    // Has to come before init_device, which needs the video driver chosen. The final 0 keeps a
    // value already set in the environment.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path().c_str(), 0);
    const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(kWidth, kHeight));
    device = new OpenGLDeviceC();
    device->get_viewport()->set_layout(layout);
    device->get_viewport()->set_reference_layout(layout);
    devices.add_device(device);
    // A failure is only remembered in ok; the rest of the setup still runs, and the benchmarks
    // test ok before they draw.
    ok = device->init_device(nullptr, nullptr, 1, DEVICE_WINDOW_TOP_LEVEL, kWidth, kHeight, 0,
                             nullptr);
    const std::string path = (std::filesystem::temp_directory_path() / "korv_wzr_render_bench.wzr");
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before load_file opens it.
    std::ofstream(path, std::ios::binary) << grid_scene();
    importer.reset(new WzrImporterC());
    ok = ok && importer->load_file(path.c_str(), nullptr);
    std::filesystem::remove(path);
    handle.reset(FileHandleC::create_new(importer.get(), 0));
    effect.reset(WzrPlayerEffectC::create_new());
    effect->set_default_file(0, handle.get());
    effect->get_attribute_gizmo()->get_size_param()->set_val(0, Vector2C(kWidth, kHeight));
    effect->get_transform_gizmo()->get_position_param()->set_val(0, Vector2C(kWidth / 2, kHeight / 2));
  }

  // The effect is shared by all runs and keeps the last mode set, so each benchmark sets its own
  // before its loop.
  void set_mode(i32 mode) { effect->get_attribute_gizmo()->get_mode_param()->set_val(0, &mode); }

  // Pairs with close_frame, which undoes the steps in reverse: the state pushed last here is
  // popped first there, before the scene ends.
  void open_frame() {
    device->activate();
    device->begin_scene();
    device->clear_device(15, ColorC(0, 0, 0, 1), 1.0f, 0);
    device->push_state();
  }
  void close_frame() {
    device->pop_state();
    device->end_scene();
  }

  // Members are destroyed in reverse order, so effect, handle and importer go before the device
  // list.
  DeviceListC devices;
  OpenGLDeviceC* device = nullptr;
  TimeBaseC time{120, 4, 0};
  ModulePtr<WzrImporterC> importer;
  ModulePtr<FileHandleC> handle;
  ModulePtr<WzrPlayerEffectC> effect;
  bool ok = false;
};

BenchSceneC& bench_scene() {
  // Built on the first call, so the device is opened only once a benchmark really runs, and later
  // runs reuse it.
  static BenchSceneC scene;
  return scene;
}

// Whole frames on the software renderer, finished before the next one starts.
void BM_FramesPerSecond(benchmark::State& state) {
  BenchSceneC& scene = bench_scene();
  if (!scene.ok) {
    state.SkipWithError("no headless device or no scene");
    return;
  }
  scene.set_mode(static_cast<i32>(state.range(0)));
  std::int32_t t = 0;
  for (auto _ : state) {
    scene.open_frame();
    scene.effect->eval_state(t, &scene.devices, &scene.time);
    scene.close_frame();
    // OpenGL may queue commands and return early; waiting here makes each iteration pay for its
    // own rendering.
    glFinish();
    // Moves the scene time on for each frame. Every run starts again from 0, so iteration n always
    // draws time 34 n.
    t += 34;
  }
  // kIsRate divides the iteration count by the elapsed time, which is wall time here because of
  // UseRealTime.
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
  state.counters["triangles"] = 2.0 * kGrid * kGrid;
}
// Wall time is used because a software renderer may work on threads whose CPU time the benchmark's
// own thread does not show.
BENCHMARK(BM_FramesPerSecond)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// eval_state alone, with the vertex calls free: the effect's own time per frame.
void BM_EffectCpuTime(benchmark::State& state) {
  BenchSceneC& scene = bench_scene();
  if (!scene.ok) {
    state.SkipWithError("no headless device or no scene");
    return;
  }
  scene.set_mode(static_cast<i32>(state.range(0)));
  std::int32_t t = 0;
  for (auto _ : state) {
    // The flag goes up after open_frame, so the clear is real, and while the timer is stopped, so
    // setup is not counted.
    state.PauseTiming();
    scene.open_frame();
    free_drawing = true;
    state.ResumeTiming();
    scene.effect->eval_state(t, &scene.devices, &scene.time);
    state.PauseTiming();
    // Lowered before the frame is closed, so the wrappers forward again for whatever follows. The
    // glFinish below drains the driver's leftover work outside the timed part.
    free_drawing = false;
    scene.close_frame();
    glFinish();
    t += 34;
    // The timer has to be running when the loop comes round, because the next pass, or the end of
    // the loop, stops it again.
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EffectCpuTime)->Arg(3)->Arg(5)->Arg(7)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
