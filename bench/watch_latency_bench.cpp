// korv play --watch: how long from saving the project text to the first frame of the
// rebuilt document (printed, nothing asserts on time). korv plays headless as a
// process beside its modules; the project is saved a few times, each a second or so
// after the last, and korv's own lines are collected: "new frame N ms after the save"
// (from the file's modification time to the new frame presented: the watch's polling,
// the build, the load and one frame) and "(build B ms, load L ms)".
// Two projects: one X-Image layer (the loop's own cost) and Kelp4, the default
// production (a real project: three scene files, pictures, music).
// Usage: watch_latency_bench [SAVES]   (default 5)
#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

struct ProjectS {
  const char* name;
  fs::path file;                                   // the project text in the run folder
  void (*edit)(Json& project, int save);           // one save's change
};

Json read_json(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

void save_json(const fs::path& path, const Json& project) {
  // Written in place, as many editors save.
  std::ofstream(path) << project.dump(2) << "\n";
}

std::vector<double> figures(const std::string& text, const std::regex& pattern) {
  std::vector<double> values;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it) {
    values.push_back(std::stod((*it)[1].str()));
  }
  return values;
}

void print_figures(const char* project, const char* what, const std::vector<double>& values) {
  if (values.empty()) {
    std::printf("%s: %s: no figures\n", project, what);
    return;
  }
  double sum = 0.0;
  for (const double value : values) {
    sum += value;
  }
  std::printf("%s: %s mean %.0f ms, min %.0f ms, max %.0f ms over %zu saves\n", project, what,
              sum / static_cast<double>(values.size()),
              *std::min_element(values.begin(), values.end()),
              *std::max_element(values.begin(), values.end()), values.size());
}

bool wait_for(const fs::path& path, const std::string& text, std::size_t count, std::chrono::seconds limit) {
  for (const auto give_up = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < give_up;
       std::this_thread::sleep_for(10ms)) {
    if (!fs::exists(path)) {
      continue;
    }
    const std::string content = e2e::read_text_file(path);
    std::size_t found = text.empty() ? count : 0;
    for (std::size_t at = content.find(text); at != std::string::npos; at = content.find(text, at + 1)) {
      ++found;
    }
    if (found >= count) {
      return true;
    }
  }
  return false;
}

void measure(const fs::path& folder, const ProjectS& project, int saves) {
  auto env = e2e::headless_env();
  env["XDG_RUNTIME_DIR"] = fs::temp_directory_path().string();
  env["KORV_PLAY_SNAPSHOTS"] = folder.string();
  fs::remove(folder / "load_0.png");
  const pid_t korv = e2e::start_process(project.file.parent_path(), (folder / "bin" / "korv").string(),
                                        {"play", project.file.filename().string(), "--watch"}, env);
  const fs::path out = project.file.parent_path() / ".stdout";
  if (korv < 0 || !wait_for(folder / "load_0.png", "", 0, 60s)) {
    std::printf("%s: korv play did not start\n", project.name);
  } else {
    Json text = read_json(project.file);
    for (int save = 1; save <= saves; ++save) {
      std::this_thread::sleep_for(1s);
      project.edit(text, save);
      save_json(project.file, text);
      if (!wait_for(out, "after the save", static_cast<std::size_t>(save), 60s)) {
        std::printf("%s: save %d was not played\n", project.name, save);
        break;
      }
    }
  }
  if (korv > 0) {
    kill(korv, SIGTERM);
  }
  const e2e::ProcessResultC result = e2e::finish_process(project.file.parent_path(), korv, 60s);
  if (!result.err.empty()) {
    std::printf("%s: korv said: %s", project.name, result.err.c_str());
  }
  print_figures(project.name, "save to new frame",
                figures(result.out, std::regex(R"(new frame (\d+) ms after the save)")));
  print_figures(project.name, "build", figures(result.out, std::regex(R"(\(build (\d+) ms)")));
  print_figures(project.name, "load", figures(result.out, std::regex(R"(load (\d+) ms\))")));
}

}  // namespace

int main(int argc, char** argv) {
  const int saves = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path bin = KORV_BIN_DIR;
  const fs::path source = KORV_SOURCE_DIR;
  const fs::path folder = fs::temp_directory_path() / ("korv_watch_bench_" + std::to_string(getpid()));
  fs::create_directories(folder / "bin");
  for (const char* file : {"korv", "fmod.so", "wzr.so", "img.so", "png2.so", "jp2.so"}) {
    std::error_code error;
    fs::copy_file(bin / file, folder / "bin" / file, error);
    if (error) {
      std::printf("%s is missing from %s: build it first\n", file, bin.c_str());
      return 1;
    }
  }
  // One X-Image layer over a 640 x 480 layout, its tint changed by every save.
  fs::create_directories(folder / "small");
  fs::copy_file(source / "content/kelp4/pictures/white.png", folder / "small" / "white.png");
  save_json(folder / "small" / "project.json", Json::parse(R"({
    "size": [640, 480], "length": "60s",
    "files": [{"name": "white", "path": "white.png"}],
    "layers": [{"effects": [{"class": "X-Image", "params": {
      "Transform": {"Position": [320, 240], "Size": [640, 480]},
      "Image": {"Image": "white"}, "Color": {"Tint": [1, 0, 0, 1]}}}]}]})"));
  fs::copy(source / "content/kelp4", folder / "kelp4", fs::copy_options::recursive);

  const ProjectS projects[] = {
      {"small", folder / "small" / "project.json",
       [](Json& project, int save) {
         project["layers"][0]["effects"][0]["params"]["Color"]["Tint"][1] = (save % 2) * 1.0;
       }},
      {"kelp4", folder / "kelp4" / "kelp4.json",
       [](Json& project, int save) { project["background"][0] = 0.02 + 0.01 * (save % 2); }},
  };
  for (const ProjectS& project : projects) {
    measure(folder, project, saves);
  }
  fs::remove_all(folder);
  return 0;
}
