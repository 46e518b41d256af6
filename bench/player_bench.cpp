// The player's speed, headless (offscreen video, dummy audio):
//  - StartToFirstFrame: from starting demo as a process (modules and data from files,
//    a small document, music) to its first presented frame, which demo reports in its
//    debug log. Goal: 150 ms.
//  - EmptyDocumentFrameLoop: frames per second of PlayerC::run on an empty 640 x 480
//    document, the frame loop's own cost. Goal: above 1000.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "gldevice/opengl_device_desc.h"
#include "player/core/player.h"
#include "player/sound/sound_binding.h"
#include "tests/support/player_document.h"

namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// demo beside its modules, an hour-long document with a layer and no effects, and music.
fs::path prepare_demo_folder(std::string& problem) {
  const fs::path folder = fs::temp_directory_path() / ("korv_player_bench_" + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::pair<const char*, fs::path> files[] = {
      {"demo", fs::path(KORV_BIN_DIR) / "demo"},
      {"fmod.so", fs::path(KORV_BIN_DIR) / "fmod.so"},
      {"wzr.so", fs::path(KORV_BIN_DIR) / "wzr.so"},
      {"img.so", KORV_STANDIN_MODULE},
      {"jp2.so", KORV_STANDIN_MODULE},
      {"png2.so", KORV_STANDIN_MODULE},
      {"music.mp3", fs::path(KORV_SOURCE_DIR) / "tests/fixtures/sound/chirp_1500ms.mp3"},
  };
  for (const auto& [name, source] : files) {
    std::error_code error;
    fs::copy_file(source, folder / name, fs::copy_options::overwrite_existing, error);
    if (error) {
      problem = "missing " + source.string();
      return {};
    }
  }
  player_test::DocumentPlanC plan;
  plan.length = 2048 * 3600;
  write_file(folder / "demo.dmo", player_test::write_player_document(plan));
  return folder;
}

// CPU time the process has used so far, in milliseconds (from /proc).
double process_cpu_milliseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) {
    return -1;
  }
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string field;
  double user = 0;
  double system = 0;
  // Fields 14 and 15 of the line are user and system time in clock ticks.
  for (int number = 3; number <= 15 && (fields >> field); ++number) {
    if (number == 14) user = std::stod(field);
    if (number == 15) system = std::stod(field);
  }
  return (user + system) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct FirstFrameC {
  double milliseconds = -1;      // wall time from fork
  double cpu_milliseconds = -1;  // the process's CPU time by then
};

// Time from fork to the debug log's "first frame presented".
FirstFrameC start_to_first_frame(const fs::path& folder) {
  FirstFrameC first;
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) {
    return first;
  }
  const auto started = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(folder.c_str()) != 0) {
      _exit(127);
    }
    dup2(pipe_ends[1], 2);
    close(pipe_ends[0]);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("KORV_HEADLESS", "1", 1);
    setenv("KORV_DEBUG", "1", 1);
    unsetenv("KORV_SETUP");
    execl("./demo", "./demo", "/sa", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipe_ends[1]);
  std::string seen;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(pipe_ends[0], buffer, sizeof buffer);
    if (got <= 0) {
      break;
    }
    seen.append(buffer, static_cast<std::size_t>(got));
    if (seen.find("first frame presented\n") != std::string::npos) {
      first.milliseconds = std::chrono::duration<double, std::milli>(
                               std::chrono::steady_clock::now() - started)
                               .count();
      first.cpu_milliseconds = process_cpu_milliseconds(child);
      break;
    }
    // Only the end of the log can still hold a split line.
    if (seen.size() > 65536) {
      seen.erase(0, seen.size() - 64);
    }
  }
  // SIGTERM ends playback the ordinary way.
  kill(child, SIGTERM);
  // Keep draining so a chatty shutdown never blocks on a full pipe.
  while (read(pipe_ends[0], buffer, sizeof buffer) > 0) {
  }
  close(pipe_ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return first;
}

void StartToFirstFrame(benchmark::State& state) {
  std::string problem;
  const fs::path folder = prepare_demo_folder(problem);
  if (folder.empty()) {
    state.SkipWithError(problem.c_str());
    return;
  }
  double total = 0;
  double total_cpu = 0;
  double worst = 0;
  std::int64_t runs = 0;
  for (auto _ : state) {
    const FirstFrameC first = start_to_first_frame(folder);
    if (first.milliseconds < 0) {
      state.SkipWithError("demo presented no frame");
      break;
    }
    state.SetIterationTime(first.milliseconds / 1000.0);
    total += first.milliseconds;
    total_cpu += first.cpu_milliseconds;
    worst = std::max(worst, first.milliseconds);
    ++runs;
  }
  if (runs > 0) {
    state.counters["mean_ms"] = total / static_cast<double>(runs);
    state.counters["worst_ms"] = worst;
    // On a busy machine the wall time mostly waits for a core; the CPU time does not.
    state.counters["cpu_ms"] = total_cpu / static_cast<double>(runs);
  }
  fs::remove_all(folder);
}
BENCHMARK(StartToFirstFrame)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void EmptyDocumentFrameLoop(benchmark::State& state) {
  setenv("KORV_HEADLESS", "1", 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  bound_sound_table() = SoundTableC{};  // the counter clock
  player_test::DocumentPlanC plan;
  plan.layout_width = 640;
  plan.layout_height = 480;
  plan.length = 2048 * 2;  // two seconds
  const std::vector<std::uint8_t> bytes = player_test::write_player_document(plan);
  std::uint64_t frames = 0;
  double seconds = 0;
  for (auto _ : state) {
    PlayerC player;
    player.get_class_registry().register_classdesc(opengl_device_class_desc());
    player.initialise(nullptr, false);
    if (player.load_document_memory(bytes.data(), static_cast<i32>(bytes.size())) != 0) {
      state.SkipWithError("the document did not load");
      break;
    }
    const auto started = std::chrono::steady_clock::now();
    if (player.run() != 0) {
      state.SkipWithError("playback did not start");
      break;
    }
    const double elapsed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    state.SetIterationTime(elapsed);
    frames += player.get_frame_count();
    seconds += elapsed;
  }
  if (seconds > 0) {
    state.counters["fps"] = static_cast<double>(frames) / seconds;
    state.counters["frames"] = static_cast<double>(frames);
  }
}
BENCHMARK(EmptyDocumentFrameLoop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
