// korv build of generated projects that grow in one direction: one float parameter
// with 10,000, 100,000 and 1,000,000 keys of mixed interpolation, and 100,000 labels.
// korv runs as a process beside its modules; each figure is its wall time from start
// to the written document (printed, nothing asserts on time).
// Usage: build_scale_bench
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const kScene = KORV_SOURCE_DIR "/content/sample_scene.wzr";

// The project text written by hand: a JSON library would take longer to make a million
// keys than korv takes to build them.
void write_project(const fs::path& path, std::size_t keys, std::size_t labels) {
  std::ofstream out(path);
  out << R"({"name": "Scale", "tempo": 120, "length": "600s", "labels": {)";
  for (std::size_t i = 0; i < labels; ++i) {
    out << (i != 0 ? ", " : "") << "\"label " << i << "\": " << i * 3;
  }
  out << R"(}, "files": [{"name": "set", "path": "scene.wzr"}], "layers": [{"effects": [)"
      << R"({"class": "WZR Player", "params": {"Attributes": {"Scene": "set"}, "Fog": {"Density": )";
  if (keys == 0) {
    out << "0.5";
  } else {
    std::mt19937 random(7);
    const char* const kinds[] = {"", ", \"linear\"", ", \"hold\"", ", \"smooth\""};
    out << R"({"before": "loop", "after": "hold", "keys": [)";
    long long time = 0;
    for (std::size_t i = 0; i < keys; ++i) {
      time += 1 + random() % 16;
      out << (i != 0 ? ", " : "") << "[" << time << ", " << (random() % 1000) / 1000.0
          << kinds[random() % 4] << "]";
    }
    out << "]}";
  }
  out << "}}}]}]}\n";
}

}  // namespace

int main() {
  const fs::path bin = KORV_BIN_DIR;
  const fs::path folder = fs::temp_directory_path() / ("korv_build_scale_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(kScene, folder / "scene.wzr");
  struct SizeS {
    const char* name;
    std::size_t keys;
    std::size_t labels;
  };
  const SizeS sizes[] = {{"10k keys", 10'000, 0},
                         {"100k keys", 100'000, 0},
                         {"1M keys", 1'000'000, 0},
                         {"100k labels", 0, 100'000}};
  int status = 0;
  for (const SizeS& size : sizes) {
    const fs::path project = folder / "project.json";
    write_project(project, size.keys, size.labels);
    const auto start = std::chrono::steady_clock::now();
    const e2e::ProcessResultC result =
        e2e::run_process(folder, (bin / "korv").string(), {"build", project.string(), "-o", "out.doc"},
                         e2e::headless_env(), 600s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (result.exit_code != 0) {
      std::printf("%s: korv build failed (%d): %s\n", size.name, result.exit_code, result.err.c_str());
      status = 1;
      continue;
    }
    std::printf("build %s: %.3f s (%ju bytes written)\n", size.name, seconds,
                static_cast<std::uintmax_t>(fs::file_size(folder / "out.doc")));
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return status;
}
