// Figures of korv render --video on the default production, printed (nothing asserts on
// time): Kelp4 at 1920 x 1080 and 60 frames a second with its music, encoded as korv
// render encodes it, in this process (the modules from build/bin).
//  - the peak resident size of the drawing side (this process) and of ffmpeg;
//  - the speed against real time (seconds of video per second of work);
//  - the share of drawing, read-back and waiting for the encoder in the run;
//  - for comparison, the drawing alone (each frame finished, nothing read back);
//  - the machine's core count and load average, which the speed depends on.
// Usage: video_export_bench [SECONDS] [SAMPLES]   (default 20 s of the production, 0)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "gldevice/headless.h"
#include "gldevice/opengl_device.h"
#include "player/core/player.h"
#include "tools/korv/frame_render.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/project_builder.h"
#include "tools/korv/toolbox.h"
#include "tools/korv/video_encoder.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// A "Name:   1234 kB" line of /proc/self/status, in MB; 0 when it is not there.
double status_mb(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(name, 0) == 0) {
      return std::atof(line.c_str() + std::string(name).size()) / 1024.0;
    }
  }
  return 0.0;
}

std::string load_average() {
  std::ifstream source("/proc/loadavg");
  std::string one, five, fifteen;
  source >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

bool start_player(PlayerC& player, const std::filesystem::path& document, int samples) {
  set_up_player(player, false, KORV_BIN_DIR);
  player.set_offscreen(true);
  player.set_samples(samples);
  player.initialise(nullptr, false);
  player.set_window_size(1920, 1080);
  return player.load_document_file(document.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(1.0, std::atof(argv[1])) : 20.0;
  const int samples = argc > 2 ? std::atoi(argv[2]) : 0;
  const std::filesystem::path project = KORV_SOURCE_DIR "/content/kelp4/kelp4.json";
  const std::filesystem::path music = KORV_SOURCE_DIR "/content/kelp4/kelp4.mp3";
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::filesystem::path document = folder / "video_export_bench.dmo";
  const std::filesystem::path video = folder / "video_export_bench.mp4";
  std::printf("machine: %u cores, load average %s at the start\n",
              std::thread::hardware_concurrency(), load_average().c_str());
  {
    ToolboxC toolbox(KORV_BIN_DIR);
    const ProjectBuildC build = build_project(project.string(), toolbox.registry());
    if (!build.error.empty()) {
      std::fprintf(stderr, "video_export_bench: %s\n", build.error.c_str());
      return 1;
    }
    std::ofstream(document, std::ios::binary)
        .write(reinterpret_cast<const char*>(build.bytes.data()),
               static_cast<std::streamsize>(build.bytes.size()));
  }
  korv::provide_runtime_folder();
  const int fps = 60;
  const auto frames = static_cast<std::int64_t>(seconds * fps);

  // The drawing alone: every frame finished before the next, nothing read back.
  double drawing_alone = 0.0;
  {
    PlayerC player;
    if (!start_player(player, document, samples) || player.start_playback(false) != 0) {
      std::fprintf(stderr, "video_export_bench: the production does not load or start\n");
      return 1;
    }
    auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
    const Clock::time_point start = Clock::now();
    for (std::int64_t k = 0; k < frames; ++k) {
      player.draw_frame(static_cast<std::int32_t>(k * 2048 / fps), [&](GraphicsDeviceC*) {
        device->wait_for_frames();
      });
    }
    drawing_alone = seconds_since(start);
    player.finish_playback();
  }
  const double resident_before = status_mb("VmRSS:");

  PlayerC player;
  if (!start_player(player, document, samples)) {
    std::fprintf(stderr, "video_export_bench: the production does not load\n");
    return 1;
  }
  FrameStepsC steps;
  steps.fps = fps;
  steps.width = 1920;
  steps.height = 1080;
  steps.to_text = std::to_string(seconds) + "s";
  if (!resolve_frame_times(steps, *player.get_document()->get_scene()).empty()) {
    return 1;
  }
  VideoSettingsC settings;
  settings.output = video.string();
  settings.music = music.string();
  const int exit_code = render_frames(player, "", steps, "video_export_bench", {}, &settings);
  std::filesystem::remove(document);
  std::filesystem::remove(video);
  if (exit_code != 0) {
    return 1;
  }
  const double total = settings.total_seconds;
  const double encoder_mb = static_cast<double>(settings.encoder_peak_bytes) / (1 << 20);
  const double own_mb = status_mb("VmHWM:");
  const double encoded = settings.seconds * fps;
  std::printf("Kelp4 at 1920 x 1080, 60 fps, %d samples, %.1f s of video (%.0f frames)\n",
              samples, settings.seconds, encoded);
  std::printf("  drawing alone: %.1f frames per second\n",
              static_cast<double>(frames) / drawing_alone);
  std::printf("  export: %.2f s, %.2fx real time, %.1f frames per second\n", total,
              settings.seconds / total, encoded / total);
  std::printf("  shares: drawing %.0f %%, read-back %.0f %%, waiting for the encoder %.0f %%\n",
              100.0 * settings.drawing_seconds / total, 100.0 * settings.readback_seconds / total,
              100.0 * settings.encoder_wait_seconds / total);
  std::printf("  peak memory: %.0f MB (this process %.0f MB, of it %.0f MB before the export; "
              "ffmpeg %.0f MB)\n",
              own_mb + encoder_mb, own_mb, resident_before, encoder_mb);
  return 0;
}
