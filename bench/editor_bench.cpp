// korv edit with Kelp4 open at 1280 x 720 on SDL's offscreen driver (llvmpipe): the
// editor's own frame (the interface without the preview), the preview's frame (the
// production drawn into the preview's buffer at the drop, also at 640 x 480 to set
// beside korv play's frame rate of Kelp4) and an edit to the next drawn frame (a value
// set through the editor, then the whole frame that shows it). glFinish ends every
// timed stretch, so the renderer's queued work is counted where it was asked for.
#include <benchmark/benchmark.h>
#include "platform/opengl_functions.h"
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "animation/effects/effect_base.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"
#include "tools/korv/edit_session.h"
#include "tools/korv/edit_window.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/project_builder.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::int32_t kDrop = 64 * 1024;

struct OpenKelp4 {
  OpenKelp4() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    folder = fs::temp_directory_path() / ("editor_bench_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::copy(fs::path(KORV_SOURCE_DIR) / "content/kelp4", folder, fs::copy_options::recursive);
    EditOptionsC options;
    options.offscreen = true;
    options.with_sound = false;
    options.module_folder = KORV_BIN_DIR;
    error = session.open((folder / "kelp4.json").string(), options);
    if (error.empty()) {
      window = std::make_unique<EditorWindowC>(session);
      error = window->open();
    }
    if (error.empty()) {
      session.seek(kDrop);
      // The effect on top at the drop, selected: the inspector shows its parameters.
      SceneC& scene = session.scene();
      for (u32 l = 0; l < scene.get_layer_count() && session.selected_effect() == nullptr; ++l) {
        if (scene.get_layer(l)->get_effect_count() > 0) {
          session.select_effect(scene.get_layer(l)->get_effect(0));
        }
      }
      for (int i = 0; i < 3; ++i) {
        window->step();
      }
    }
  }
  ~OpenKelp4() {
    window.reset();
    fs::remove_all(folder);
  }
  fs::path folder;
  EditSessionC session;
  std::unique_ptr<EditorWindowC> window;
  std::string error;
};

OpenKelp4& kelp4() {
  static OpenKelp4 open;
  return open;
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void EditorInterfaceFrame(benchmark::State& state) {
  OpenKelp4& open = kelp4();
  if (!open.error.empty()) {
    state.SkipWithError(open.error.c_str());
    return;
  }
  double build_ms = 0.0;
  double show_ms = 0.0;
  open.window->set_preview_drawing(false);
  for (auto _ : state) {
    open.window->step();
    glFinish();
    const EditFrameTimesC& times = open.window->frame_times();
    state.SetIterationTime(times.interface_ms / 1000.0);
    build_ms += times.build_ms;
    show_ms += times.show_ms;
  }
  const double count = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["build_ms"] = build_ms / count;
  state.counters["show_ms"] = show_ms / count;
  open.window->set_preview_drawing(true);
}
BENCHMARK(EditorInterfaceFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void EditorPreviewFrame(benchmark::State& state) {
  OpenKelp4& open = kelp4();
  if (!open.error.empty()) {
    state.SkipWithError(open.error.c_str());
    return;
  }
  EditRectC preview;
  open.window->control_rect("preview", preview);
  const auto width = state.range(0) != 0 ? static_cast<std::int32_t>(state.range(0)) : static_cast<std::int32_t>(preview.width);
  const auto height = state.range(1) != 0 ? static_cast<std::int32_t>(state.range(1)) : static_cast<std::int32_t>(preview.height);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    open.session.draw_preview(width, height);
    glFinish();
    state.SetIterationTime(seconds_since(start));
  }
  state.counters["width"] = width;
  state.counters["height"] = height;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// 0 x 0: the preview's own size in the 1280 x 720 window.
BENCHMARK(EditorPreviewFrame)->Args({0, 0})->Args({640, 480})->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// What korv play draws for the same moment: the player's frame in a 640 x 480 window
// of its own (the preview's 640 x 480 figure is set beside it).
void KorvPlayFrame(benchmark::State& state) {
  OpenKelp4& open = kelp4();
  if (!open.error.empty()) {
    state.SkipWithError(open.error.c_str());
    return;
  }
  PlayerC player;
  set_up_player(player, false, KORV_BIN_DIR);
  player.initialise(nullptr, false);
  player.set_offscreen(true);
  player.set_window_size(640, 480);
  const ProjectBuildC build = build_project((open.folder / "kelp4.json").string(), player.get_class_registry());
  if (!build.error.empty() ||
      player.load_document_memory(build.bytes.data(), static_cast<std::int32_t>(build.bytes.size())) != 0 ||
      player.start_playback(false) != 0) {
    state.SkipWithError("Kelp4 did not start in a player of its own");
    return;
  }
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    player.draw_frame(kDrop);
    glFinish();
    state.SetIterationTime(seconds_since(start));
  }
  player.finish_playback();
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(KorvPlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void EditToNextFrame(benchmark::State& state) {
  OpenKelp4& open = kelp4();
  if (!open.error.empty() || open.session.selected_effect() == nullptr) {
    state.SkipWithError(open.error.empty() ? "nothing to edit at the drop" : open.error.c_str());
    return;
  }
  ParameterBaseC* position = open.session.selected_effect()->get_default_param(DEFAULT_PARAM_POSITION);
  if (position == nullptr) {
    state.SkipWithError("the effect on top has no position");
    return;
  }
  float step = 1.0f;
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    open.session.move_selected(Vector2C(step, 0.0f));
    open.window->step();
    glFinish();
    state.SetIterationTime(seconds_since(start));
    step = -step;
  }
}
BENCHMARK(EditToNextFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
