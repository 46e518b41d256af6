// korv play: plays any document the way demo plays its own, with the loose modules
// beside korv, in a window (or full screen), then reports the frames it drew.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "player/core/player.h"
#include "tools/korv/command.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/project_builder.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"music", "FILE", "MP3 to play with (default: the document's own music file)"},
    {"window", "WxH", "window size in pixels (default: the document's layout size)"},
    {"fullscreen", nullptr, "play full screen at the layout size"},
    {"from", "TICKS", "scene time to start at (default 0)"},
};

bool read_file(const std::string& path, std::vector<char>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && bytes.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

int run_play(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("play", "expects one document");
  }
  const std::string& path = arguments.positional()[0];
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
  std::int32_t from = 0;
  if (const std::string* text = arguments.value("from")) {
    if (!parse_ticks(*text, from)) {
      return korv_usage_error("play", "--from takes a whole number of ticks, not '" + *text + "'");
    }
  }
  std::vector<char> music;
  const std::string* music_path = arguments.value("music");
  if (music_path != nullptr && (!read_file(*music_path, music) || music.empty())) {
    return korv_fail("play", "cannot read the music file " + *music_path);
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
  player.set_screen_size(0, 0);
  player.set_window_size(window_width, window_height);
  player.set_start_position(from);
  if (!music.empty()) {
    player.set_music_data(music.data(), static_cast<std::int32_t>(music.size()));
  }
  // A project text is built first, with the player's own classes, and played from memory.
  std::vector<std::uint8_t> built;
  if (path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0) {
    ProjectBuildC build = build_project(path, player.get_class_registry());
    if (!build.error.empty()) {
      return korv_fail("play", build.error);
    }
    built = std::move(build.bytes);
  }
  const i32 loaded = built.empty()
                         ? player.load_document_file(path.c_str())
                         : player.load_document_memory(built.data(), static_cast<i32>(built.size()));
  if (loaded != 0) {
    return korv_fail("play", "loading " + path + " failed: " +
                                 (messages.empty() ? std::string("no document") : messages.back()));
  }
  messages.clear();
  const auto started = std::chrono::steady_clock::now();
  const std::int32_t result = player.run();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (result != 0) {
    return korv_fail("play", messages.empty() ? std::string("playback could not start")
                                              : messages.back());
  }
  const auto frames = player.get_frame_count();
  std::printf("played %llu frames in %.3f s (%.1f frames per second)\n",
              static_cast<unsigned long long>(frames), seconds,
              seconds > 0.0 ? static_cast<double>(frames) / seconds : 0.0);
  return KORV_EXIT_OK;
}

}  // namespace

extern const KorvCommandC korv_command_play = {
    "play",
    "play a document in a window (or full screen) with the modules beside korv",
    "korv play DOC|PROJECT.json [--music FILE] [--window WxH | --fullscreen] [--from TICKS]",
    "Plays DOC once from --from to the scene's length, in step with the music (the\n"
    "document's music file, or --music), as demo plays its own production. Escape or\n"
    "closing the window ends playback early. Modules come from korv's folder: fmod.so,\n"
    "wzr.so, img.so, jp2.so, png2.so and the plugins folder. KORV_HEADLESS=1 plays on the\n"
    "offscreen device. A project text (a .json file) is built first, as korv build builds\n"
    "it, and played from memory.",
    kOptions,
    run_play,
};
