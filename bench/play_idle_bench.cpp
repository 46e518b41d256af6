// korv play --watch at rest: the share of a core it uses while it stands at the scene's
// end (the state it also has while paused: the clock stopped, nothing changing). korv
// plays headless as a process beside its modules, started at the scene's end; once the
// first frame is on screen it is left alone for a while and its CPU time (every thread,
// from /proc/PID/stat) is divided by the wall time. The goal is below 2 % of a core.
// Two projects: one X-Image layer and Kelp4, the default production. Nothing asserts.
// Usage: play_idle_bench [SECONDS]   (default 5)
#include <signal.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/process_run.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using namespace std::chrono_literals;

// User and system time of every thread of pid, in seconds; negative when it is gone.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) {
    return -1.0;
  }
  std::istringstream fields(stat.substr(name_end + 2));
  std::string field;
  // State and 10 more fields come before utime and stime.
  for (int i = 0; i < 11 && fields >> field; ++i) {
  }
  double user = 0;
  double system = 0;
  if (!(fields >> user >> system)) {
    return -1.0;
  }
  return (user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

bool wait_for_file(const fs::path& path, std::chrono::seconds limit) {
  for (const auto give_up = std::chrono::steady_clock::now() + limit;
       std::chrono::steady_clock::now() < give_up; std::this_thread::sleep_for(20ms)) {
    if (fs::exists(path)) {
      return true;
    }
  }
  return false;
}

void measure(const char* name, const fs::path& bin, const fs::path& project, double seconds) {
  // The project's own length is a time korv play --from takes: it starts at the end.
  std::ifstream text(project);
  const Json parsed = Json::parse(text, nullptr, false);
  if (!parsed.is_object() || !parsed.contains("length")) {
    std::printf("%s: %s has no length\n", name, project.c_str());
    return;
  }
  const std::string length =
      parsed["length"].is_string() ? parsed["length"].get<std::string>() : parsed["length"].dump();
  const fs::path snapshots = project.parent_path() / "snapshots";
  fs::create_directories(snapshots);
  auto env = e2e::headless_env();
  env["XDG_RUNTIME_DIR"] = fs::temp_directory_path().string();
  env["KORV_PLAY_SNAPSHOTS"] = snapshots.string();
  const pid_t korv =
      e2e::start_process(project.parent_path(), (bin / "korv").string(),
                         {"play", project.filename().string(), "--watch", "--from", length}, env);
  if (korv < 0 || !wait_for_file(snapshots / "load_0.png", 120s)) {
    std::printf("%s: korv play did not show its first frame\n", name);
  } else {
    // What is still finishing after the first frame (a thread winding down) is not rest.
    std::this_thread::sleep_for(500ms);
    const double cpu_before = cpu_seconds(korv);
    const auto wall_before = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    const double cpu = cpu_seconds(korv) - cpu_before;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_before).count();
    if (cpu_before < 0.0 || cpu < 0.0) {
      std::printf("%s: korv play ended early\n", name);
    } else {
      std::printf("%s: at the end %.2f %% of a core (%.2f s CPU over %.2f s)\n", name,
                  100.0 * cpu / wall, cpu, wall);
    }
  }
  if (korv > 0) {
    kill(korv, SIGTERM);
  }
  const e2e::ProcessResultC result = e2e::finish_process(project.parent_path(), korv, 60s);
  if (!result.err.empty()) {
    std::printf("%s: korv said: %s", name, result.err.c_str());
  }
  std::printf("%s: %s", name, result.out.empty() ? "no output\n" : result.out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 5.0;
  const fs::path bin = KORV_BIN_DIR;
  const fs::path source = KORV_SOURCE_DIR;
  const fs::path folder = fs::temp_directory_path() / ("korv_idle_bench_" + std::to_string(getpid()));
  fs::create_directories(folder / "bin");
  for (const char* file : {"korv", "fmod.so", "wzr.so", "img.so", "png2.so", "jp2.so"}) {
    std::error_code error;
    fs::copy_file(bin / file, folder / "bin" / file, error);
    if (error) {
      std::printf("%s is missing from %s: build it first\n", file, bin.c_str());
      return 1;
    }
  }
  fs::create_directories(folder / "small");
  fs::copy_file(source / "content/kelp4/pictures/white.png", folder / "small" / "white.png");
  std::ofstream(folder / "small" / "project.json") << R"({
    "size": [640, 480], "length": "60s",
    "files": [{"name": "white", "path": "white.png"}],
    "layers": [{"effects": [{"class": "X-Image", "params": {
      "Transform": {"Position": [320, 240], "Size": [640, 480]},
      "Image": {"Image": "white"}, "Color": {"Tint": [1, 0, 0, 1]}}}]}]})"
                                                      << "\n";
  fs::copy(source / "content/kelp4", folder / "kelp4", fs::copy_options::recursive);
  measure("small", folder / "bin", folder / "small" / "project.json", seconds);
  measure("kelp4", folder / "bin", folder / "kelp4" / "kelp4.json", seconds);
  fs::remove_all(folder);
  return 0;
}
