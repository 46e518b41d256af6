// korv dump and korv dump --json of a generated document of many X-Image layers (each
// drawing one small picture): the peak memory of each beside the peak of loading the
// same document and printing nothing (korv eval after the scene's end), and beside the
// document's size. The dump streams, so its peak should exceed the load's by a few MB
// whatever the output's size; korv dump --raw --json beside the document's size. Nothing
// asserts on the figures.
// Usage: dump_memory_bench [FOLDER_OF_KORV [LAYERS]]   (default: this build's korv, 100000)
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/measured_run.h"

namespace {

namespace fs = std::filesystem;

void write_project(const fs::path& path, std::size_t layers) {
  std::ofstream out(path);
  out << R"({"name": "Dump", "size": [640, 480], "tempo": 120, "length": "600s", )"
      << R"("files": [{"name": "white", "path": "white.png"}], "layers": [)";
  for (std::size_t layer = 0; layer < layers; ++layer) {
    out << (layer != 0 ? ", " : "") << R"({"name": "layer )" << layer
        << R"(", "effects": [{"class": "X-Image", "params": {"Transform": {"Position": [)"
        << layer % 640 << ", " << layer % 480 << R"(]}, "Image": {"Image": "white"}}}]})";
  }
  out << "]}\n";
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path bin = argc > 1 ? fs::path(argv[1]) : fs::path(KORV_BIN_DIR);
  const std::size_t layers = argc > 2 ? std::stoul(argv[2]) : 100'000;
  const std::string korv = fs::absolute(bin / "korv").string();
  const fs::path folder = fs::temp_directory_path() / ("korv_dump_memory_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  bench::write_png(folder / "white.png", 16, 16, 3, 1);
  write_project(folder / "project.json", layers);
  int status = 0;
  const bench::MeasuredRunS build =
      bench::run_measured(folder, korv, {"build", "project.json", "-o", "big.doc"});
  if (build.exit_code != 0) {
    std::printf("korv build failed (%d): %s\n", build.exit_code, bench::last_errors(folder).c_str());
    fs::remove_all(folder);
    return 1;
  }
  const double document_mb = static_cast<double>(fs::file_size(folder / "big.doc")) / (1 << 20);
  std::printf("document: %zu X-Image layers, %.1f MB\n", layers, document_mb);
  const bench::MeasuredRunS load =
      bench::run_measured(folder, korv, {"eval", "big.doc", "--at", "601s"});
  std::printf("load only (korv eval after the end): peak %.1f MB (%.2f x the document)\n",
              load.peak_mb, load.peak_mb / document_mb);
  struct FormS {
    const char* name;
    const char* option;
  };
  for (const FormS form : {FormS{"dump --json", "--json"}, FormS{"dump", nullptr}}) {
    std::vector<std::string> arguments = {"dump", "big.doc"};
    if (form.option != nullptr) {
      arguments.emplace_back(form.option);
    }
    const bench::MeasuredRunS run = bench::run_measured(folder, korv, arguments, folder / "out.txt");
    const double out_mb = static_cast<double>(fs::file_size(folder / "out.txt")) / (1 << 20);
    fs::remove(folder / "out.txt");
    if (run.exit_code != 0) {
      std::printf("korv %s failed (%d)\n", form.name, run.exit_code);
      status = 1;
      continue;
    }
    std::printf("korv %s: %.2f s, %.1f MB printed, peak %.1f MB, %.1f MB above the load's\n",
                form.name, run.seconds, out_mb, run.peak_mb, run.peak_mb - load.peak_mb);
    std::fflush(stdout);
  }
  // --raw reads no objects: the document's bytes and the chunks being written.
  const bench::MeasuredRunS raw =
      bench::run_measured(folder, korv, {"dump", "big.doc", "--raw", "--json"}, folder / "out.txt");
  const double raw_mb = static_cast<double>(fs::file_size(folder / "out.txt")) / (1 << 20);
  fs::remove(folder / "out.txt");
  if (raw.exit_code != 0) {
    std::printf("korv dump --raw --json failed (%d)\n", raw.exit_code);
    status = 1;
  } else {
    std::printf("korv dump --raw --json: %.2f s, %.1f MB printed, peak %.1f MB (%.2f x the document)\n",
                raw.seconds, raw_mb, raw.peak_mb, raw.peak_mb / document_mb);
  }
  fs::remove_all(folder);
  return status;
}
