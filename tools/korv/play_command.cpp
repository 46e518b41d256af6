// korv play: plays any document the way demo plays its own, with the loose modules
// beside korv, in a window (or full screen), then reports the frames it drew. Keys
// pause, seek and loop; --watch rebuilds a project text when it or a file it imports
// changes and plays the new document on at the same scene time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "animation/sound/music_file.h"
#include "engine/document/scene.h"
#include "gldevice/frame_image.h"
#include "gldevice/opengl_device.h"
#include "gldevice/viewer_input.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "player/core/player.h"
#include "tools/korv/command.h"
#include "tools/korv/play_controls.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/project_builder.h"
#include "tools/korv/project_watch.h"
#include "tools/korv/time_text.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr OptionSpecC kOptions[] = {
    {"music", "FILE", "MP3 to play with (default: the document's own music file)"},
    {"window", "WxH", "window size in pixels (default: the document's layout size)"},
    {"fullscreen", nullptr, "play full screen at the layout size"},
    {"from", "TIME", "scene time to start at: ticks, \"12.5s\", \"32b\" or a label (default 0)"},
    {"watch", nullptr, "rebuild the project text when it or a file it imports changes"},
    {"msaa", "N", "samples per pixel for smooth edges: 2, 4, 8 or 16 (default: none)"},
};

// While paused (or resting at the end) nothing moves: no frame is drawn until a key, a
// reload or the window asks for one, and the loop only looks at the window and the
// watched files this often. Short enough that a key shows at once.
constexpr auto kIdleWait = std::chrono::milliseconds(10);
constexpr auto kTitleInterval = std::chrono::milliseconds(100);

// The ending is compared exactly and needs a name in front: a.json counts, while A.JSON and a bare
// .json do not and are loaded as documents.
bool is_project_text(const std::string& path) {
  return path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0;
}

double milliseconds_since(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// The frame loop of korv play: the player's clock under the keys, and with a project
// the watch that rebuilds it.
class PlaySessionC {
 public:
  // Keeps a reference to the player, which has to outlive the session. Without KORV_PLAY_SNAPSHOTS
  // the folder stays empty, which draw takes as "no snapshots".
  PlaySessionC(PlayerC& player, std::string path, bool watch)
      : player_(player), path_(std::move(path)), watching_(watch) {
    if (const char* folder = std::getenv("KORV_PLAY_SNAPSHOTS")) {
      snapshot_folder_ = folder;
    }
  }

  // The project's files as its first build read them.
  void watch_files(const std::vector<std::string>& inputs) { watch_.watch(inputs); }

  // Plays until the window closes or, without --watch, the scene's end.
  std::uint64_t play() {
    player_.start_clock();
    void* window = player_.get_graphics_device()->get_hwnd();
    timing_ = play_timing(*player_.get_document()->get_scene());
    std::uint64_t frames = 0;
    bool frame_wanted = true;
    std::optional<std::int32_t> drawn_time;
    for (;;) {
      ViewerInputC input;
      poll_viewer_window(window, input);
      if (input.quit) {
        break;
      }
      DemoClockC& clock = player_.get_clock();
      for (const char key : input.keys) {
        apply_key(key, clock);
      }
      // A key may change only the title (pause) or nothing at all: draw once anyway.
      frame_wanted = frame_wanted || !input.keys.empty() || input.redraw;
      if (watching_ && watch_.changed()) {
        frame_wanted = rebuild() || frame_wanted;
      }
      std::int32_t time = clock.read_ticks();
      if (loop_ && (time >= loop_->to || time < loop_->from)) {
        clock.seek(loop_->from);
        time = loop_->from;
      }
      if (time >= timing_.length) {
        if (!watching_) {
          break;
        }
        // The author goes on editing: the last frame stays.
        clock.pause();
        clock.seek(std::max(timing_.length - 1, 0));
        time = clock.read_ticks();
      }
      if (frame_wanted || !clock.paused() || drawn_time != time) {
        draw(time);
        ++frames;
        drawn_time = time;
        frame_wanted = false;
        show_title(window, time, clock.paused());
      } else {
        show_title(window, time, clock.paused());
        std::this_thread::sleep_for(kIdleWait);
      }
    }
    return frames;
  }

 private:
  // Space and l are handled here, and any other key goes to seek_target, which gives nothing for a
  // key it does not know, so that key is ignored.
  void apply_key(char key, DemoClockC& clock) {
    const std::int32_t now = clock.read_ticks();
    if (key == ' ') {
      clock.paused() ? clock.resume() : clock.pause();
    } else if (key == 'l') {
      // A second press ends the loop wherever the clock is. If no layer has a segment at this
      // tick, the loop stays off.
      loop_ = loop_ ? std::nullopt : layer_span_at(*player_.get_document()->get_scene(), now);
    } else if (const std::optional<std::int32_t> target = seek_target(key, now, timing_)) {
      clock.seek(*target);
    }
  }

  // True when a new document was loaded.
  bool rebuild() {
    const auto started = SteadyClock::now();
    ProjectBuildC build = build_project(path_, player_.get_class_registry());
    const double build_ms = milliseconds_since(started);
    // Every file this attempt read or looked for, also when it failed: fixing the file
    // that broke it (or adding the one it missed) is what the author does next.
    watch_.watch(build.inputs);
    std::string error = build.error;
    if (error.empty()) {
      const auto loading = SteadyClock::now();
      if (player_.reload_document_memory(build.bytes.data(),
                                         static_cast<std::int32_t>(build.bytes.size()),
                                         error) == 0) {
        timing_ = play_timing(*player_.get_document()->get_scene());
        if (loop_ && loop_->from >= timing_.length) {
          loop_.reset();
        }
        ++loads_;
        std::printf("reloaded %s at tick %d (build %.0f ms, load %.0f ms)\n", path_.c_str(),
                    player_.get_clock().read_ticks(), build_ms, milliseconds_since(loading));
        std::fflush(stdout);
        measure_next_frame_ = true;
        build_error_.clear();
        return true;
      }
    }
    // The last good document plays on; the error stays in the title until a build works.
    build_error_ = error.substr(0, error.find('\n'));
    std::fprintf(stderr, "korv play: %s\n", one_line(error).c_str());
    return false;
  }

  void draw(std::int32_t time) {
    const bool snapshot = !snapshot_folder_.empty() && snapshots_taken_ <= loads_;
    FrameImageC image;
    player_.draw_frame(time, [&](GraphicsDeviceC* device) {
      if (auto* gl = snapshot ? dynamic_cast<OpenGLDeviceC*>(device) : nullptr) {
        gl->capture_frame(image);
      }
    });
    // Keys and edits show in the next frame, not after a queue of frames drawn ahead.
    if (auto* gl = dynamic_cast<OpenGLDeviceC*>(player_.get_graphics_device())) {
      gl->wait_for_frames();
    }
    if (measure_next_frame_) {
      measure_next_frame_ = false;
      report_save_to_frame();
    }
    if (snapshot) {
      // The first frame drawn after each load: load_0.png is the first document's.
      const std::string file =
          (std::filesystem::path(snapshot_folder_) / ("load_" + std::to_string(loads_) + ".png"))
              .string();
      // Written whole through a temporary file, so a reader never sees half a file.
      std::string error;
      if (!image.write_png(file, &error)) {
        std::fprintf(stderr, "korv play: %s\n", error.c_str());
      }
      snapshots_taken_ = loads_ + 1;
    }
  }

  // From the newest modification time of the project's files to the new frame on screen.
  void report_save_to_frame() {
    using namespace std::chrono;
    // File times have their own clock. They are converted to system_clock because the steady clock
    // used for the other timings cannot be set against a file's time.
    const auto saved = file_clock::to_sys(watch_.newest_change());
    const double ms = duration<double, std::milli>(system_clock::now() - saved).count();
    std::printf("new frame %.0f ms after the save\n", ms);
    std::fflush(stdout);
  }

  void show_title(void* window, std::int32_t time, bool paused) {
    const auto now = SteadyClock::now();
    if (now - title_shown_ < kTitleInterval) {
      return;
    }
    title_shown_ = now;
    std::string title = "korv play: " + std::filesystem::path(path_).filename().string() + " | " +
                        time_text(time, timing_);
    if (paused) {
      title += " | paused";
    }
    if (loop_) {
      title += " | loop layer " + std::to_string(loop_->layer) + " [" +
               std::to_string(loop_->from) + ", " + std::to_string(loop_->to) + ")";
    }
    if (!build_error_.empty()) {
      title += " | build error: " + build_error_;
    }
    if (title != title_) {
      set_viewer_window_title(window, title);
      title_ = std::move(title);
    }
  }

  PlayerC& player_;
  std::string path_;
  bool watching_;
  ProjectWatchC watch_;
  PlayTimingC timing_;
  std::optional<LoopSpanC> loop_;
  std::string build_error_;
  std::string snapshot_folder_;
  std::uint64_t loads_ = 0;
  std::uint64_t snapshots_taken_ = 0;
  bool measure_next_frame_ = false;
  SteadyClock::time_point title_shown_{};
  std::string title_;
};

int run_play(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("play", "expects one document");
  }
  const std::string& path = arguments.positional()[0];
  const bool watch = arguments.has("watch");
  if (watch && !is_project_text(path)) {
    return korv_usage_error("play", "--watch rebuilds a project text (a .json file), not " + path);
  }
  std::int32_t window_width = 0;
  std::int32_t window_height = 0;
  if (const std::string* window = arguments.value("window")) {
    if (arguments.has("fullscreen")) {
      return korv_usage_error("play", "--window and --fullscreen exclude each other");
    }
    if (!parse_size(*window, window_width, window_height)) {
      return korv_usage_error("play", "--window takes a size like 800x600, not '" + *window + "'");
    }
  }
  std::int32_t samples = 0;
  if (const std::string* text = arguments.value("msaa")) {
    if (!parse_samples(*text, samples)) {
      return korv_usage_error("play", std::string(kSamplesUsage) + ", not '" + *text + "'");
    }
  }
  std::vector<char> music;
  if (const std::string* music_path = arguments.value("music")) {
    std::string error;
    if (!korv::read_regular_file(music_path->c_str(), kMusicFileLimit, music, error)) {
      return korv_fail("play", "cannot read the music file " + korv::printable_text(*music_path) +
                                   ": " + error);
    }
    if (music.empty()) {
      return korv_fail("play", "the music file " + korv::printable_text(*music_path) +
                                   " is empty");
    }
  }

  PlayerC player;
  std::vector<std::string> messages;
  player.set_message_callback([&messages](const char* text, const char* caption) {
    messages.push_back(std::string(caption) + ": " + text);
  });
  const PlaybackSetupC setup = set_up_player(player, true);
  for (const std::string& warning : setup.warnings) {
    std::fprintf(stderr, "korv play: %s\n", warning.c_str());
  }
  player.initialise(nullptr, arguments.has("fullscreen"));
  player.set_samples(samples);
  player.set_screen_size(0, 0);
  player.set_window_size(window_width, window_height);
  if (!music.empty()) {
    player.set_music_data(music.data(), static_cast<std::int32_t>(music.size()));
  }
  // A project text is built first, with the player's own classes, and played from memory.
  ProjectBuildC build;
  if (is_project_text(path)) {
    build = build_project(path, player.get_class_registry());
    if (!build.error.empty()) {
      return korv_fail("play", build.error);
    }
  }
  const i32 loaded =
      build.bytes.empty()
          ? player.load_document_file(path.c_str())
          : player.load_document_memory(build.bytes.data(), static_cast<i32>(build.bytes.size()));
  if (loaded != 0) {
    return korv_fail("play", document_load_failure(player, path, loaded, messages));
  }
  messages.clear();
  // Seconds, beats and labels are the document's own: read once it is loaded.
  if (const std::string* text = arguments.value("from")) {
    std::int32_t from = 0;
    if (const std::string wrong =
            read_scene_time("--from", *text, *player.get_document()->get_scene(), from);
        !wrong.empty()) {
      return korv_usage_error("play", wrong);
    }
    player.set_start_position(from);
  }
  const auto started = SteadyClock::now();
  if (player.start_playback(true) != 0) {
    return korv_fail("play", messages.empty() ? std::string("playback could not start")
                                              : messages.back());
  }
  if (!player.music_failure().empty()) {
    const std::string* music_path = arguments.value("music");
    std::fprintf(stderr, "korv play: %s%s\n",
                 music_path != nullptr ? (korv::printable_text(*music_path) + ": ").c_str() : "",
                 player.music_failure().c_str());
  }
  PlaySessionC session(player, path, watch);
  session.watch_files(build.inputs);
  const std::uint64_t frames = session.play();
  player.finish_playback();
  const double seconds = milliseconds_since(started) / 1000.0;
  std::printf("played %llu frames in %.3f s (%.1f frames per second)\n",
              static_cast<unsigned long long>(frames), seconds,
              seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0);
  return KORV_EXIT_OK;
}

}  // namespace

extern const KorvCommandC korv_command_play = {
    "play",
    "play a document in a window (or full screen) with the modules beside korv",
    "korv play DOC|PROJECT.json [--music FILE] [--window WxH | --fullscreen] [--from TIME] "
    "[--watch] [--msaa N]",
    "Plays DOC once from --from to the scene's length, in step with the music (the\n"
    "document's music file, or --music), as demo plays its own production. Escape or\n"
    "closing the window ends playback early. Modules come from korv's folder: fmod.so,\n"
    "wzr.so, img.so, jp2.so, png2.so and the plugins folder. KORV_HEADLESS=1 plays on the\n"
    "offscreen device. A project text (a .json file) is built first, as korv build builds\n"
    "it, and played from memory.\n"
    "\n"
    "Keys: Space pauses and resumes (the music too); Left and Right seek a beat back and\n"
    "on, Page Up and Page Down a bar (four beats); Home goes to tick 0; L loops the\n"
    "segment of the top layer playing now (L again ends the loop). The title shows the\n"
    "time as ticks, bar:beat and seconds. While paused nothing is drawn until a key, a\n"
    "reload or the window needs a frame. --from takes ticks, seconds (\"12.5s\"), beats\n"
    "(\"32b\") at the document's tempo or the name of one of its labels.\n"
    "\n"
    "--watch (project texts only): when the project or a file it imports changes, it is\n"
    "rebuilt and the new document plays on in the same window at the same scene time; at\n"
    "the scene's end the last frame stays (and is drawn again only when something\n"
    "changes). A build error shows in the title and on\n"
    "stderr while the last good document goes on playing. KORV_PLAY_SNAPSHOTS=DIR writes\n"
    "the first frame after each load to DIR/load_N.png (N = 0 for the first document).",
    kOptions,
    run_play,
};
