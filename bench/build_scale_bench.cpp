// korv build of generated projects that grow in one direction: one float parameter
// with 10,000, 100,000 and 1,000,000 keys of mixed interpolation, 100,000 labels,
// 10,000 and 100,000 layers of one X-Image each, 100,000 effects in one layer, and
// 10,000 and 100,000 files. korv runs as a process beside its modules; each figure is
// its wall time from start to the written document, with its peak memory (printed,
// nothing asserts on time).
// Usage: build_scale_bench [FOLDER_OF_KORV [ONLY]]   (default: this build's korv; every
// size, or those whose name holds ONLY)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/measured_run.h"

namespace {

namespace fs = std::filesystem;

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

// layers layers of effects X-Image effects each, each drawing one of files pictures.
void write_layered_project(const fs::path& path, std::size_t layers, std::size_t effects,
                           std::size_t files) {
  std::ofstream out(path);
  out << R"({"name": "Scale", "size": [640, 480], "tempo": 120, "length": "600s", "files": [)";
  for (std::size_t i = 0; i < files; ++i) {
    out << (i != 0 ? ", " : "") << R"({"name": "picture )" << i << R"(", "path": "white.png"})";
  }
  out << R"(], "layers": [)";
  for (std::size_t layer = 0; layer < layers; ++layer) {
    out << (layer != 0 ? ", " : "") << R"({"name": "layer )" << layer << R"(", "effects": [)";
    for (std::size_t effect = 0; effect < effects; ++effect) {
      out << (effect != 0 ? ", " : "")
          << R"({"class": "X-Image", "params": {"Transform": {"Position": [)" << effect % 640
          << ", " << layer % 480 << R"(]}, "Image": {"Image": "picture )"
          << (layer * effects + effect) % files << R"("}}})";
    }
    out << "]}";
  }
  out << "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::path(KORV_BIN_DIR);
  const fs::path folder = fs::temp_directory_path() / ("korv_build_scale_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  fs::copy_file(kScene, folder / "scene.wzr");
  bench::write_png(folder / "white.png", 16, 16, 3, 1);
  struct SizeS {
    const char* name;
    std::size_t keys = 0;
    std::size_t labels = 0;
    std::size_t layers = 0;
    std::size_t effects = 0;  // in each layer
    std::size_t files = 0;
  };
  const SizeS sizes[] = {{"10k keys", 10'000},
                         {"100k keys", 100'000},
                         {"1M keys", 1'000'000},
                         {"100k labels", 0, 100'000},
                         {"10k layers", 0, 0, 10'000, 1, 1},
                         {"100k layers", 0, 0, 100'000, 1, 1},
                         {"100k effects", 0, 0, 1, 100'000, 1},
                         {"10k files", 0, 0, 1, 10'000, 10'000},
                         {"100k files", 0, 0, 1, 100'000, 100'000}};
  int status = 0;
  const std::string only = argc > 2 ? argv[2] : "";
  for (const SizeS& size : sizes) {
    if (std::string(size.name).find(only) == std::string::npos) {
      continue;
    }
    const fs::path project = folder / "project.json";
    if (size.layers > 0) {
      write_layered_project(project, size.layers, size.effects, size.files);
    } else {
      write_project(project, size.keys, size.labels);
    }
    const bench::MeasuredRunS run = bench::run_measured(
        folder, (bin / "korv").string(), {"build", project.string(), "-o", "out.doc"});
    if (run.exit_code != 0) {
      std::printf("%s: korv build failed (%d): %s\n", size.name, run.exit_code,
                  bench::last_errors(folder).c_str());
      status = 1;
      continue;
    }
    std::printf("build %s: %.3f s (%ju bytes written, peak %.0f MB)\n", size.name, run.seconds,
                static_cast<std::uintmax_t>(fs::file_size(folder / "out.doc")), run.peak_mb);
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return status;
}
