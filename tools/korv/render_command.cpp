// korv render: draws a document frame by frame on the offscreen device at fixed steps
// of scene time and writes every frame as a PNG file. Frame k shows scene time
// from + trunc(k x ticks per second / fps); each frame is drawn exactly once.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "gldevice/frame_image.h"
#include "gldevice/headless.h"
#include "gldevice/opengl_device.h"
#include "player/core/player.h"
#include "player/window/device_window.h"
#include "tools/korv/command.h"
#include "tools/korv/frame_render.h"
#include "tools/korv/playback_setup.h"

namespace {

constexpr OptionSpecC kOptions[] = {
    {"out", "DIR", "folder for the frames (made when missing)"},
    {"fps", "N", "frames per second of scene time (default 60)"},
    {"size", "WxH", "frame size in pixels (default: the document's layout size)"},
    {"from", "TICKS", "scene time of frame 0 (default 0)"},
    {"to", "TICKS", "draw frames before this scene time (default: the scene's length)"},
    {"frames", "K,K,...", "draw only these frame numbers"},
    {"video", "FILE", "encode a video as well (not available yet)"},
};

constexpr std::int32_t kLargestFps = 10000;

bool parse_count(const std::string& text, std::int64_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && begin != end && value >= 0;
}

bool parse_frame_list(const std::string& text, std::vector<std::int64_t>& frames) {
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::int64_t frame = 0;
    if (!parse_count(text.substr(start, comma - start), frame)) {
      return false;
    }
    frames.push_back(frame);
    start = comma + 1;
  }
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return !frames.empty();
}

// Scene time of frame k, or false when it does not fit a tick count.
bool frame_time(std::int32_t from, std::int64_t k, double ticks_per_second, std::int32_t fps,
                std::int32_t& time) {
  const double ticks = static_cast<double>(from) +
                       std::trunc(static_cast<double>(k) * ticks_per_second / fps);
  if (!(ticks <= std::numeric_limits<std::int32_t>::max()) ||
      ticks < std::numeric_limits<std::int32_t>::min()) {
    return false;
  }
  time = static_cast<std::int32_t>(ticks);
  return true;
}

std::string frame_file_name(std::int64_t k) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(k));
  return name;
}

// The device window's events between frames; false when the run was asked to end.
bool drain_events(void* window) {
  for (;;) {
    const DeviceWindowEventC event = poll_device_window(window);
    if (event == DeviceWindowEventC::none) {
      return true;
    }
    if (event == DeviceWindowEventC::quit) {
      return false;
    }
  }
}

}  // namespace

std::string parse_frame_steps(const CommandArgumentsC& arguments, FrameStepsC& steps) {
  if (const std::string* text = arguments.value("fps")) {
    std::int64_t fps = 0;
    if (!parse_count(*text, fps) || fps < 1 || fps > kLargestFps) {
      return "--fps takes a whole number from 1 to 10000, not '" + *text + "'";
    }
    steps.fps = static_cast<std::int32_t>(fps);
  }
  if (const std::string* text = arguments.value("size")) {
    if (!parse_size(*text, steps.width, steps.height)) {
      return "--size takes a size like 640x480, not '" + *text + "'";
    }
  }
  if (const std::string* text = arguments.value("from")) {
    if (!parse_ticks(*text, steps.from)) {
      return "--from takes a whole number of ticks, not '" + *text + "'";
    }
  }
  if (const std::string* text = arguments.value("to")) {
    std::int32_t to = 0;
    if (!parse_ticks(*text, to)) {
      return "--to takes a whole number of ticks, not '" + *text + "'";
    }
    steps.to = to;
  }
  if (const std::string* text = arguments.value("frames")) {
    if (!parse_frame_list(*text, steps.frames)) {
      return "--frames takes frame numbers like 0,30,60, not '" + *text + "'";
    }
  }
  return {};
}

void use_offscreen_device() {
  setenv("KORV_HEADLESS", "1", 1);
  korv::apply_headless_environment();
}

int render_frames(PlayerC& player, const std::string& out, const FrameStepsC& steps,
                  const char* command, const BeforeFrameC& before_frame) {
  std::error_code error;
  std::filesystem::create_directories(out, error);
  if (!std::filesystem::is_directory(out, error)) {
    return korv_fail(command, "cannot make the folder " + out);
  }
  SceneC* scene = player.get_document()->get_scene();
  const double ticks_per_second =
      scene->get_beats_per_minute() * scene->get_beat_subdivision() * 4.266666666666667;
  if (!(ticks_per_second > 0.0)) {
    return korv_fail(command, "the scene's tempo gives no tick rate");
  }
  const std::int32_t to = steps.to.value_or(scene->get_length());
  std::vector<std::string> messages;
  player.set_message_callback([&messages](const char* text, const char* caption) {
    messages.push_back(std::string(caption) + ": " + text);
  });
  if (player.start_playback(false) != 0) {
    return korv_fail(command, messages.empty() ? std::string("the device could not start")
                                               : messages.back());
  }
  auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
  if (device == nullptr) {
    player.finish_playback();
    return korv_fail(command, "the document's graphics device cannot capture frames");
  }

  std::string failure;
  std::int64_t drawn = 0;
  FrameImageC frame;
  auto draw = [&](std::int64_t k, std::int32_t time) {
    if (!drain_events(device->get_hwnd())) {
      failure = "interrupted";
      return false;
    }
    if (before_frame) {
      before_frame(k, time);
    }
    bool captured = false;
    player.draw_frame(time, [&](GraphicsDeviceC*) { captured = device->capture_frame(frame); });
    if (!captured) {
      failure = "frame " + std::to_string(k) + " could not be read back";
      return false;
    }
    std::string write_error;
    const std::string file = (std::filesystem::path(out) / frame_file_name(k)).string();
    if (!frame.write_png(file, &write_error)) {
      failure = "cannot write " + file + ": " + write_error;
      return false;
    }
    ++drawn;
    return true;
  };
  std::int32_t time = 0;
  if (!steps.frames.empty()) {
    for (const std::int64_t k : steps.frames) {
      if (!frame_time(steps.from, k, ticks_per_second, steps.fps, time)) {
        failure = "frame " + std::to_string(k) + " lies past the last tick";
        break;
      }
      if (!draw(k, time)) {
        break;
      }
    }
  } else {
    for (std::int64_t k = 0; frame_time(steps.from, k, ticks_per_second, steps.fps, time) && time < to;
         ++k) {
      if (!draw(k, time)) {
        break;
      }
    }
  }
  player.finish_playback();
  if (!failure.empty()) {
    return korv_fail(command, failure);
  }
  std::printf("rendered %lld frames of %dx%d to %s\n", static_cast<long long>(drawn), frame.width,
              frame.height, out.c_str());
  return KORV_EXIT_OK;
}

namespace {

int run_render(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("render", "expects one document");
  }
  if (arguments.has("video")) {
    return korv_fail("render", "--video is not available yet: render the frames and encode "
                               "them with ffmpeg");
  }
  const std::string* out = arguments.value("out");
  if (out == nullptr || out->empty()) {
    return korv_usage_error("render", "--out DIR is needed");
  }
  FrameStepsC steps;
  const std::string usage = parse_frame_steps(arguments, steps);
  if (!usage.empty()) {
    return korv_usage_error("render", usage);
  }
  use_offscreen_device();
  const std::string& path = arguments.positional()[0];
  PlayerC player;
  std::vector<std::string> messages;
  player.set_message_callback([&messages](const char* text, const char* caption) {
    messages.push_back(std::string(caption) + ": " + text);
  });
  const PlaybackSetupC setup = set_up_player(player, false);
  for (const std::string& warning : setup.warnings) {
    std::fprintf(stderr, "korv render: %s\n", warning.c_str());
  }
  player.initialise(nullptr, false);
  player.set_window_size(steps.width, steps.height);
  if (player.load_document_file(path.c_str()) != 0) {
    return korv_fail("render", "loading " + path + " failed: " +
                                   (messages.empty() ? std::string("no document") : messages.back()));
  }
  return render_frames(player, *out, steps, "render");
}

}  // namespace

extern const KorvCommandC korv_command_render = {
    "render",
    "draw a document's frames at fixed steps of scene time into PNG files",
    "korv render DOC --out DIR [--fps N] [--size WxH] [--from TICKS] [--to TICKS] "
    "[--frames K,K,...]",
    "Draws on the offscreen device (no display needed). Frame k shows scene time\n"
    "from + trunc(k x ticks per second / fps) and is written to DIR/frame_NNNNNN.png,\n"
    "named by k; frames are drawn while that time is before --to (the scene's length by\n"
    "default), each exactly once, however long a frame takes. --frames draws only the\n"
    "frames listed. --video is not available yet.",
    kOptions,
    run_render,
};
