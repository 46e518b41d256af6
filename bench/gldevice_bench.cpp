// The cost of the device's frame bracket, headless: the empty frame the player runs
// (activate, begin_scene, clear_device, push_state, pop_state, end_scene, present),
// activate alone, the bracket without clearing (its own overhead),
// the bracket without the swap, and the frame with capture of the back buffer.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "gldevice/frame_image.h"
#include "gldevice/opengl_device.h"
#include "gldevice/opengl_viewport.h"

namespace {

// Gives null when the device cannot be initialised, which run_frames reports as a skipped
// benchmark.
ModulePtr<OpenGLDeviceC> open_device(int width, int height) {
  // The last argument 0 keeps a value already set in the environment, so another video driver can
  // be chosen from outside. Both variables must be in place before init_device.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  ModulePtr<OpenGLDeviceC> device(new OpenGLDeviceC());
  // The layout stays 640 x 480 for each window size, so the runs differ in pixel count alone.
  const Box2C layout(Vector2C(0.0f, 0.0f), Vector2C(640.0f, 480.0f));
  device->get_viewport()->set_layout(layout);
  device->get_viewport()->set_reference_layout(layout);
  if (!device->init_device(nullptr, nullptr, 123, DEVICE_WINDOW_TOP_LEVEL, width, height, 0,
                           nullptr)) {
    return nullptr;
  }
  return device;
}

enum class FrameKind { kActivateOnly, kBracketNoClear, kBracketOnly, kWithPresent, kWithCapture };

// Opens a device of its own before the timed loop, so start-up cost stays out of the figures. The
// kinds share one loop, and the difference between two results is the cost of the steps that one
// of them leaves out.
void run_frames(benchmark::State& state, FrameKind kind) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  ModulePtr<OpenGLDeviceC> device = open_device(width, height);
  if (!device) {
    state.SkipWithError("no OpenGL device");
    return;
  }
  const ColorC background(0.1f, 0.2f, 0.3f, 1.0f);
  FrameImageC frame;
  for (auto _ : state) {
    device->activate();
    if (kind == FrameKind::kActivateOnly) {
      continue;
    }
    device->begin_scene();
    // The call is made in both cases; flags of 0 keep its overhead in the no-clear variant.
    device->clear_device(kind == FrameKind::kBracketNoClear ? 0 : 15, background, 1.0f, 0);
    device->push_state();
    device->pop_state();
    device->end_scene();
    if (kind == FrameKind::kWithCapture) {
      // Capture has to precede present, because a swap leaves the back buffer's contents
      // undefined.
      device->capture_frame(frame);
      benchmark::DoNotOptimize(frame.rgba.data());
    }
    if (kind == FrameKind::kWithPresent || kind == FrameKind::kWithCapture) {
      device->present();
    }
  }
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                             benchmark::Counter::kIsRate);
}

void BM_Activate(benchmark::State& state) { run_frames(state, FrameKind::kActivateOnly); }
void BM_FrameBracketNoClear(benchmark::State& state) {
  run_frames(state, FrameKind::kBracketNoClear);
}
void BM_FrameBracket(benchmark::State& state) { run_frames(state, FrameKind::kBracketOnly); }
void BM_EmptyFrame(benchmark::State& state) { run_frames(state, FrameKind::kWithPresent); }
void BM_EmptyFrameWithCapture(benchmark::State& state) {
  run_frames(state, FrameKind::kWithCapture);
}

// Real time is used because waiting for the driver or the swap takes no CPU time and would
// otherwise be missing from the frame rate.
BENCHMARK(BM_Activate)->Args({640, 480})->Args({1920, 1080})->UseRealTime();
BENCHMARK(BM_FrameBracketNoClear)->Args({640, 480})->Args({1920, 1080})->UseRealTime();
BENCHMARK(BM_FrameBracket)->Args({640, 480})->Args({1920, 1080})->UseRealTime();
BENCHMARK(BM_EmptyFrame)->Args({640, 480})->Args({1920, 1080})->UseRealTime();
BENCHMARK(BM_EmptyFrameWithCapture)->Args({640, 480})->Args({1920, 1080})->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
