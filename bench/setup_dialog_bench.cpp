// What the loading window costs the load: one repaint (a new whole percent) and the
// dialog's opening (window, OpenGL context, ImGui, font and both pictures), drawn with
// SDL's offscreen driver on llvmpipe. A load repaints at most once per whole percent
// and once every 40 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/dialog/setup_dialog.h"

namespace {

DialogPictureC project_picture(const char* name) {
  const std::filesystem::path path = std::filesystem::path(KORV_SOURCE_DIR) / "content/dialog" / name;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DialogPictureC picture;
  std::string error;
  decode_dialog_picture(std::as_bytes(std::span(bytes)), picture, error);
  return picture;
}

void LoadingWindowRepaint(benchmark::State& state) {
  SetupDialogC dialog;
  std::string error;
  if (!dialog.open(project_picture("setup.png"), project_picture("loading.png"), 3, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  dialog.show_loading();
  dialog.set_repaint_interval(0);  // every call repaints
  int percent = 0;
  for (auto _ : state) {
    percent = (percent + 1) % 101;
    dialog.post_progress(static_cast<float>(percent) / 100.0f);
  }
}
BENCHMARK(LoadingWindowRepaint)->Unit(benchmark::kMillisecond);

void DialogOpen(benchmark::State& state) {
  const DialogPictureC setup = project_picture("setup.png");
  const DialogPictureC loading = project_picture("loading.png");
  for (auto _ : state) {
    SetupDialogC dialog;
    std::string error;
    if (!dialog.open(setup, loading, 3, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
}
BENCHMARK(DialogOpen)->Unit(benchmark::kMillisecond);

void PictureDecode(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::path(KORV_SOURCE_DIR) / "content/dialog/setup.png";
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (auto _ : state) {
    DialogPictureC picture;
    std::string error;
    benchmark::DoNotOptimize(decode_dialog_picture(std::as_bytes(std::span(bytes)), picture, error));
  }
}
BENCHMARK(PictureDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("XDG_RUNTIME_DIR", "/tmp", 0);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
