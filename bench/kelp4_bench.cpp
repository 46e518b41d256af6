// Figures of the default production, printed (nothing asserts on time):
//  - korv build of content/kelp4/kelp4.json: wall time of each of a few builds, in
//    process (module loading included), and the document's size;
//  - the production drawn headless at 640 x 480, every frame of a 30 fps run through
//    all of it, each frame read back so its drawing is finished: frames per second
//    overall, and the slowest second of the timeline (its frames' drawing time).
// Usage: kelp4_bench [BUILDS]   (default 3)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "animation/time/time_base.h"
#include "gldevice/frame_image.h"
#include "gldevice/headless.h"
#include "gldevice/opengl_device.h"
#include "player/core/player.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/project_builder.h"
#include "tools/korv/toolbox.h"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is not a number reads as 0 and is raised to 1, so there is at least one build and
  // bytes to write below.
  const int builds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const std::filesystem::path project = KORV_SOURCE_DIR "/content/kelp4/kelp4.json";
  const std::filesystem::path document =
      std::filesystem::temp_directory_path() / "kelp4_bench.dmo";

  std::vector<std::uint8_t> bytes;
  std::printf("korv build of %s\n", project.c_str());
  for (int i = 0; i < builds; ++i) {
    const Clock::time_point start = Clock::now();
    ToolboxC toolbox(KORV_BIN_DIR);
    const ProjectBuildC build = build_project(project.string(), toolbox.registry());
    // Taken before the error check and before the toolbox is destroyed, so its teardown is not
    // counted.
    const double took = seconds_since(start);
    if (!build.error.empty()) {
      std::fprintf(stderr, "kelp4_bench: %s\n", build.error.c_str());
      return 1;
    }
    bytes = build.bytes;
    std::printf("  build %d: %.3f s (%zu bytes)\n", i + 1, took, bytes.size());
  }
  {
    std::FILE* out = std::fopen(document.c_str(), "wb");
    if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      std::fprintf(stderr, "kelp4_bench: cannot write %s\n", document.c_str());
      return 1;
    }
    // Closing writes out what stdio still buffers; the player reads the file by its path further
    // down.
    std::fclose(out);
  }

  korv::provide_runtime_folder();
  PlayerC player;
  set_up_player(player, false, KORV_BIN_DIR);
  player.set_offscreen(true);
  player.initialise(nullptr, false);
  player.set_window_size(640, 480);
  if (player.load_document_file(document.c_str()) != 0 || player.start_playback(false) != 0) {
    std::fprintf(stderr, "kelp4_bench: the production does not load or start\n");
    return 1;
  }
  // Null if the player's device is of another class; frames are then drawn but not read back.
  auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
  SceneC* scene = player.get_document()->get_scene();
  const double ticks_per_second =
      tempo_ticks_per_second(scene->get_beats_per_minute(), scene->get_beat_subdivision());
  const int fps = 30;
  const auto frames = static_cast<std::int64_t>(scene->get_length() / ticks_per_second * fps);
  // One slot for each whole second and one for the rest. 10.5 s give 315 frames and 11 slots, the
  // last holding 15 frames; 10 s give 300 frames and an empty last slot. The figures by second
  // below leave that slot out, as it never holds a full 30 frames.
  std::vector<double> per_second(static_cast<std::size_t>(frames / fps + 1), 0.0);
  FrameImageC frame;
  const Clock::time_point all = Clock::now();
  for (std::int64_t k = 0; k < frames; ++k) {
    // Worked out from the frame number rather than added up, so rounding down to whole ticks does
    // not build up: frame 45 is at 1.5 s.
    const auto time = static_cast<std::int32_t>(k * ticks_per_second / fps);
    const Clock::time_point start = Clock::now();
    player.draw_frame(time, [&](GraphicsDeviceC*) {
      if (device != nullptr) {
        device->capture_frame(frame);
      }
    });
    // Whole-number division: frames 0 to 29 go to slot 0, 30 to 59 to slot 1.
    per_second[static_cast<std::size_t>(k / fps)] += seconds_since(start);
  }
  // Read before finish_playback, so that ending the playback is not counted as drawing.
  const double total = seconds_since(all);
  player.finish_playback();
  std::filesystem::remove(document);

  std::printf("drawing at 640 x 480, headless, %lld frames (30 per second of the timeline)\n",
              static_cast<long long>(frames));
  std::printf("  overall: %.1f frames per second (%.2f s)\n", static_cast<double>(frames) / total, total);
  const auto slowest = std::max_element(per_second.begin(), per_second.end() - 1);
  const std::size_t second = static_cast<std::size_t>(slowest - per_second.begin());
  // fps is also the number of frames in a full slot, so a slot of 0.5 s of drawing gives 60 frames
  // per second.
  std::printf("  slowest second: %zu-%zu s of the timeline, %.1f frames per second (%.3f s for its 30 frames)\n",
              second, second + 1, fps / *slowest, *slowest);
  std::printf("  each second's frames per second:");
  for (std::size_t s = 0; s + 1 < per_second.size(); ++s) {
    std::printf(" %.0f", fps / per_second[s]);
  }
  std::printf("\n");
  return 0;
}
