// korv render: draws a document frame by frame on the offscreen device at fixed steps
// of scene time and writes every frame as a PNG file. Frame k shows scene time
// from + trunc(k x ticks per second / fps); each frame is drawn exactly once.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "animation/sound/music_file.h"
#include "animation/time/time_base.h"
#include "gldevice/frame_image.h"
#include "gldevice/frame_readback.h"
#include "gldevice/frame_ring.h"
#include "gldevice/opengl_device.h"
#include "platform/output_file.h"
#include "platform/printable_text.h"
#include "platform/regular_file.h"
#include "player/core/player.h"
#include "player/sound/music.h"
#include "player/window/device_window.h"
#include "platform/printable_text.h"
#include "tools/korv/command.h"
#include "tools/korv/frame_render.h"
#include "tools/korv/playback_setup.h"
#include "tools/korv/time_text.h"
#include "tools/korv/video_encoder.h"

namespace {

// Only compo has a null value name: it is asked for with has() alone, while the text of the others
// is read with value(). The defaults and limits named in these help texts are repeated by hand
// from the constants below, so change both together.
constexpr OptionSpecC kOptions[] = {
    {"out", "DIR", "folder for the frames (made when missing)"},
    {"fps", "N", "frames per second of scene time (default 60)"},
    {"size", "WxH", "frame size in pixels (default: the document's layout size)"},
    {"from", "TIME", "scene time of frame 0: ticks, \"12.5s\", \"32b\" or a label (default 0)"},
    {"to", "TIME", "draw frames before this scene time (default: the scene's length)"},
    {"frames", "K,K,...", "draw only these frame numbers"},
    {"video", "FILE", "encode the frames into this video file (H.264, with the music)"},
    {"music", "FILE", "the video's sound (default: the document's music file beside it)"},
    {"crf", "N", "the video's quality, 0 (lossless) to 51 (default 18)"},
    {"msaa", "N", "samples per pixel for smooth edges: 2, 4, 8 or 16 (default: none)"},
    {"compo", nullptr, "with --video: a demo party's video, 1920x1080 at 60 fps, H.264 High "
                       "at a constant 10 Mbit/s, AAC 256 kbit/s at 48 kHz, 4 samples"},
};

// What --compo makes: what parties ask for (H.264 at 30 or 60 frames a second, at least
// 6 Mbit/s at 1080p, AAC of at least 128 kbit/s), with room above each figure.
constexpr std::int32_t kCompoWidth = 1920;
constexpr std::int32_t kCompoHeight = 1080;
constexpr std::int32_t kCompoFps = 60;
constexpr std::int32_t kCompoVideoKbps = 10000;
constexpr std::int32_t kCompoAudioKbps = 256;
// This is only the starting value for --compo: an --msaa given beside it overwrites it in
// run_render.
constexpr std::int32_t kCompoSamples = 4;

// The error text in parse_frame_steps spells this limit out, so the two must change together.
constexpr std::int32_t kLargestFps = 10000;
constexpr std::int64_t kDefaultCrf = 18;
constexpr std::int64_t kLargestCrf = 51;

// Accepts a text only when from_chars consumes all of it: "12x" stops short, "+5" and " 5" do not
// parse, an empty text fails, and a number too large for 64 bits sets ec. "-3" does parse and is
// refused by the sign test, so value may have been written even when the result is false.
bool parse_count(const std::string& text, std::int64_t& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto result = std::from_chars(begin, end, value);
  return result.ec == std::errc() && result.ptr == end && begin != end && value >= 0;
}

// Turns "30,0,30" into {0, 30}. One bad piece refuses the whole list, and frames may then hold the
// pieces read before it.
bool parse_frame_list(const std::string& text, std::vector<std::int64_t>& frames) {
  std::size_t start = 0;
  // The <= gives a trailing comma one more pass: for "0," start becomes 2, the text's size, and
  // the empty piece there is refused. After the last real piece start is size + 1, which ends the
  // loop.
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    std::int64_t frame = 0;
    if (!parse_count(text.substr(start, comma - start), frame)) {
      return false;
    }
    frames.push_back(frame);
    start = comma + 1;
  }
  // unique only drops equal neighbours, so the sort must come first. It also makes the frames be
  // drawn in rising order of time.
  std::sort(frames.begin(), frames.end());
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return !frames.empty();
}

// Scene time of frame k, or false when it does not fit a tick count.
bool frame_time(std::int32_t from, std::int64_t k, double ticks_per_second, std::int32_t fps,
                std::int32_t& time) {
  // Each time is worked out from k itself and not added up from the frame before, so rounding
  // never accumulates. At 1000 ticks per second, 60 fps and from 100, frames 1, 2 and 3 show ticks
  // 116, 133 and 150.
  const double ticks = static_cast<double>(from) +
                       std::trunc(static_cast<double>(k) * ticks_per_second / fps);
  // The range is checked before the cast, because converting a double that does not fit an int32
  // is undefined. The negated comparison also refuses NaN, for which every ordered comparison is
  // false.
  if (!(ticks <= std::numeric_limits<std::int32_t>::max()) ||
      ticks < std::numeric_limits<std::int32_t>::min()) {
    return false;
  }
  time = static_cast<std::int32_t>(ticks);
  return true;
}

// How many frames k = 0, 1, ... show a time before to.
std::int64_t frames_before(std::int32_t from, std::int32_t to, double ticks_per_second,
                           std::int32_t fps) {
  if (to <= from) {
    return 0;
  }
  // False both for a time at or after to and for one that no longer fits a tick count, so the
  // counting loop below ends in either case.
  auto before_to = [&](std::int64_t k) {
    std::int32_t time = 0;
    return frame_time(from, k, ticks_per_second, fps, time) && time < to;
  };
  // A first estimate that the two loops correct, since truncation can put it beside the true
  // count. With from 0, to 101, 1000 ticks per second and 60 fps it gives 6; frame 6 shows tick
  // 100, still before 101, so the count becomes 7, and frame 7 at tick 116 stops it. The division
  // needs a positive tick rate, which plan_frames checks first.
  auto count = static_cast<std::int64_t>(static_cast<double>(to - from) * fps / ticks_per_second);
  // Testing only the frames at the edge is enough because frame times never fall as k grows.
  while (count > 0 && !before_to(count - 1)) {
    --count;
  }
  while (before_to(count)) {
    ++count;
  }
  return count;
}

// Pads to six digits, so 42 gives frame_000042.png and the names sort in frame order up to 999999.
// Larger numbers just get longer; the buffer has room for the digits of any 64-bit number.
std::string frame_file_name(std::int64_t k) {
  char name[40];
  std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(k));
  return name;
}

// The device window's events between frames; false when the run was asked to end.
bool drain_events(void* window) {
  // Takes events until none is left and drops the ones that are not quit, so a quit queued behind
  // others is still seen before the next frame.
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

// Reads the options that need no document and returns the message for the first bad one, or an
// empty string. --from and --to are only kept as text, since beats and labels mean nothing until a
// scene is loaded; resolve_frame_times turns them into ticks. An option that is not given leaves
// its field in steps as it was.
std::string parse_frame_steps(const CommandArgumentsC& arguments, FrameStepsC& steps) {
  if (const std::string* text = arguments.value("fps")) {
    std::int64_t fps = 0;
    // parse_count lets 0 through, but fps is a divisor in frame_time, so it must be at least 1.
    // The upper limit also makes the cast to int32 fit.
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
    steps.from_text = *text;
  }
  if (const std::string* text = arguments.value("to")) {
    steps.to_text = *text;
  }
  if (const std::string* text = arguments.value("frames")) {
    if (!parse_frame_list(*text, steps.frames)) {
      return "--frames takes frame numbers like 0,30,60, not '" + *text + "'";
    }
  }
  return {};
}

// Needs the loaded scene, so it runs after the document is read and before render_frames. Without
// --to, steps.to stays empty and plan_frames falls back to the scene's length.
std::string resolve_frame_times(FrameStepsC& steps, SceneC& scene) {
  if (steps.from_text) {
    if (std::string wrong = read_scene_time("--from", *steps.from_text, scene, steps.from);
        !wrong.empty()) {
      return wrong;
    }
  }
  if (steps.to_text) {
    // Read into a local first, so that steps.to is set only when the text was understood.
    std::int32_t to = 0;
    if (std::string wrong = read_scene_time("--to", *steps.to_text, scene, to); !wrong.empty()) {
      return wrong;
    }
    steps.to = to;
  }
  return {};
}

void use_offscreen_device(PlayerC& player) { player.set_offscreen(true); }

namespace {

// What a run of fixed-step frames covers, known from the scene before anything starts.
struct FrameRunC {
  double ticks_per_second = 0.0;
  // The first tick that is no longer drawn: a frame showing exactly this time is left out.
  std::int32_t to = 0;
  std::int64_t frame_count = 0;  // of the whole range, whether or not --frames picks some
};

// Checks steps against scene's tempo and length; the failure, or empty.
std::string plan_frames(SceneC& scene, const FrameStepsC& steps, FrameRunC& run) {
  run.ticks_per_second =
      clock_ticks_per_second(scene.get_beats_per_minute(), scene.get_beat_subdivision());
  // Written as a negation so that NaN is refused along with zero and negative rates. Every later
  // time calculation multiplies or divides by this rate.
  if (!(run.ticks_per_second > 0.0)) {
    return "the scene's tempo gives no tick rate";
  }
  run.to = steps.to.value_or(scene.get_length());
  const std::string end = steps.to ? "--to (tick " + std::to_string(run.to) + ")"
                                   : "the scene's end (tick " + std::to_string(run.to) + ")";
  if (steps.from >= run.to) {
    return "--from (tick " + std::to_string(steps.from) + ") is not before " + end +
           ": there is no frame to draw";
  }
  std::int32_t time = 0;
  // All the listed frames are checked before the device starts, so one bad number stops the run
  // before any frame is drawn. At 1000 ticks per second and 60 fps with to at 100, frame 5 (tick
  // 83) passes and frame 6 (tick 100) is refused.
  for (const std::int64_t k : steps.frames) {
    if (!frame_time(steps.from, k, run.ticks_per_second, steps.fps, time) || time >= run.to) {
      return "--frames: frame " + std::to_string(k) + " at " + std::to_string(steps.fps) +
             " fps lies past " + end;
    }
  }
  run.frame_count = frames_before(steps.from, run.to, run.ticks_per_second, steps.fps);
  return {};
}

// Draws one frame after another at the times it is given, read back and written to the
// folder, the video or both; the first failure stops it.
class FrameSinkC {
 public:
  // out and before_frame are kept as references, so both must outlive the sink. A null video means
  // that nothing is encoded.
  FrameSinkC(PlayerC& player, OpenGLDeviceC& device, const std::string& out,
             const BeforeFrameC& before_frame, VideoSettingsC* video, std::int64_t frame_count)
      : player_(player), device_(device), out_(out), before_frame_(before_frame), video_(video),
        progress_(frame_count), frame_count_(frame_count) {}

  // False (with failure() set) when the run ends here.
  bool draw(std::int64_t k, std::int32_t time) {
    if (!drain_events(device_.get_hwnd())) {
      failure_ = "interrupted";
      return false;
    }
    // Called before the clock below starts, so the time the caller's hook takes is not counted as
    // drawing.
    if (before_frame_) {
      before_frame_(k, time);
    }
    const auto start = Clock::now();
    bool captured = false;
    // Tells whether this frame's read-back for the video is under way. Without a video there is
    // nothing to start, so it begins as true and cannot fail the check further down.
    bool started = video_ == nullptr;
    if (ringed()) {
      // begin_frame and end_frame enclose draw_frame, so that the frame lands in one of the ring's
      // buffers. When begin_frame fails, nothing is drawn and end_frame is not called.
      started = ring_.begin_frame(device_);
      if (!started) {
        failure_ = "frame " + std::to_string(k) + " could not be drawn for the video";
        return false;
      }
    }
    // The callback reads the frame back from the device. If it does not run, captured stays false,
    // and so does started for a video made without the ring, which the check below reports as a
    // failure instead of passing on an old picture.
    player_.draw_frame(time, [&](GraphicsDeviceC*) {
      if (video_ != nullptr && !ringed()) {
        started = readback_.start(device_);
      }
      if (!out_.empty()) {
        captured = device_.capture_frame(frame_);
      }
    });
    if (ringed()) {
      ring_.end_frame();
    }
    // Covers drawing and the capture or the start of the read-back, but not the PNG writing and
    // encoding that follow.
    if (video_ != nullptr) {
      video_->drawing_seconds += seconds_since(start);
    }
    if (!started || (!out_.empty() && !captured)) {
      failure_ = "frame " + std::to_string(k) + " could not be read back";
      return false;
    }
    if (!write_png(k)) {
      return false;
    }
    // The frame before this one is taken while this one is still being drawn.
    // With the ring, the oldest of its frames is taken once every buffer holds one.
    if (video_ != nullptr && pending() >= (ringed() ? ring_.capacity() : 2) && !encode_oldest()) {
      return false;
    }
    // Reached only when every step for this frame succeeded, so the final report does not count a
    // frame that failed halfway.
    ++drawn_;
    return true;
  }

  // Hands the frames still being read to the encoder (before playback finishes, while
  // the device is there).
  void flush_video() {
    // The body is empty because encode_oldest does the work: each success takes one frame and
    // brings pending() nearer to zero. After an earlier failure the loop does not start, and the
    // frames still waiting are dropped by the releases below.
    while (failure_.empty() && video_ != nullptr && pending() > 0 && encode_oldest()) {
    }
    readback_.release();
    ring_.release();
  }

  // Ends the video, after playback has finished.
  void finish() {
    // A video replaces the old one only with every frame in it.
    if (failure_.empty() && video_ != nullptr && encoded_ != frame_count_) {
      failure_ = "only " + std::to_string(encoded_) + " of " + std::to_string(frame_count_) +
                 " frames were drawn: the video is not written";
    }
    // The encoder writes its own message into failure_; the general text is used only when it
    // fails without giving one. After an earlier failure finish is not called on the encoder at
    // all.
    if (failure_.empty() && video_ != nullptr && !encoder_.finish(failure_) && failure_.empty()) {
      failure_ = "ffmpeg failed";
    }
    // The figures are filled in after a failure too. The total counts from the sink's
    // construction, so it leaves out starting the device but includes ending playback and
    // finishing the encoder.
    if (video_ != nullptr) {
      progress_.close();
      video_->encoder_wait_seconds = encoder_.waited_seconds();
      video_->encoder_peak_bytes = encoder_.encoder_peak_bytes();
      video_->total_seconds = seconds_since(created_);
    }
  }

  // Lets draw_steps report a frame it could not give a time, through the same text that draw uses.
  void fail(std::string failure) { failure_ = std::move(failure); }
  const std::string& failure() const { return failure_; }
  std::int64_t drawn() const { return drawn_; }
  // The picture captured last, from which report_frames takes the size; it is filled only when
  // there is an output folder.
  const FrameImageC& frame() const { return frame_; }

 private:
  bool write_png(std::int64_t k) {
    // Without a folder there is nothing to write, which counts as success so that draw goes on to
    // the video.
    if (out_.empty()) {
      return true;
    }
    const std::string file = (std::filesystem::path(out_) / frame_file_name(k)).string();
    std::string write_error;
    if (!frame_.write_png(file, &write_error)) {
      failure_ = write_error;
      return false;
    }
    return true;
  }

  // The oldest frame being read back, queued for the encoder (started with the first).
  bool encode_oldest() {
    std::string write_error;
    // The encoder starts only here because the frame size is taken from the read-back, which has a
    // frame by now. encoded_ leaves zero once the first frame is queued, and a failure before that
    // ends the run, so the start happens once.
    if (encoded_ == 0) {
      video_->width = ringed() ? ring_.width() : readback_.width();
      video_->height = ringed() ? ring_.height() : readback_.height();
      if (!encoder_.start(*video_, write_error)) {
        failure_ = write_error;
        return false;
      }
    }
    const auto start = Clock::now();
    // The buffer comes from the encoder and goes back to it with queue_frame, already filled, so
    // the pixels are moved and not copied here.
    std::vector<std::uint8_t> bytes = encoder_.spare_frame();
    const bool taken = ringed() ? ring_.take(bytes) : readback_.take(bytes);
    video_->readback_seconds += seconds_since(start);
    if (!taken) {
      // encoded_ doubles as the frame's number: run_render refuses --frames with --video, so a
      // video's frames are drawn from 0 without gaps and taken oldest first.
      failure_ = "frame " + std::to_string(encoded_) + " could not be read back";
      return false;
    }
    if (!encoder_.queue_frame(std::move(bytes), write_error)) {
      failure_ = write_error;
      return false;
    }
    ++encoded_;
    progress_.frame_done(encoded_);
    return true;
  }

  // A video alone is drawn into the ring, so that reading a frame back never waits for
  // the ones after it; frames also written as pictures are read from the window.
  bool ringed() const { return video_ != nullptr && out_.empty(); }
  // Only one of the two stores is used during a run, as neither the video nor the folder changes
  // after construction.
  std::size_t pending() const { return ringed() ? ring_.pending() : readback_.pending(); }

  using Clock = std::chrono::steady_clock;
  // The steady clock does not jump when the system time is set, so these durations cannot turn
  // negative.
  static double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  PlayerC& player_;
  OpenGLDeviceC& device_;
  const std::string& out_;
  const BeforeFrameC& before_frame_;
  VideoSettingsC* video_;
  // One picture, overwritten by each capture; write_png must therefore save it before the next
  // frame is drawn.
  FrameImageC frame_;
  FrameReadbackC readback_;  // goes before encoder_, with the device's context still there
  FrameRingC ring_;
  VideoEncoderC encoder_;
  ProgressLineC progress_;
  // The length of the whole range, which finish() compares with encoded_ before it lets a video be
  // completed.
  std::int64_t frame_count_;
  // Empty as long as all is well. Its being empty is what lets flush_video and finish go on with
  // the video.
  std::string failure_;
  std::int64_t drawn_ = 0;
  std::int64_t encoded_ = 0;  // frames queued for the video
  Clock::time_point created_ = Clock::now();
};

// Draws the frames steps asks for: the chosen ones, else every one before run.to.
void draw_steps(const FrameStepsC& steps, const FrameRunC& run, FrameSinkC& sink) {
  std::int32_t time = 0;
  if (!steps.frames.empty()) {
    for (const std::int64_t k : steps.frames) {
      // plan_frames has already made this check for the same list; the call is needed here for the
      // time it gives.
      if (!frame_time(steps.from, k, run.ticks_per_second, steps.fps, time)) {
        sink.fail("frame " + std::to_string(k) + " lies past the last tick");
        return;
      }
      if (!sink.draw(k, time)) {
        return;
      }
    }
    return;
  }
  // The same test that frames_before counts with, so an undisturbed run draws exactly
  // run.frame_count frames, the number finish() asks for. Frame 0 always shows steps.from.
  for (std::int64_t k = 0;
       frame_time(steps.from, k, run.ticks_per_second, steps.fps, time) && time < run.to; ++k) {
    if (!sink.draw(k, time)) {
      return;
    }
  }
}

void report_frames(const FrameSinkC& sink, const std::string& out, const FrameStepsC& steps,
                   const VideoSettingsC* video) {
  const FrameImageC& frame = sink.frame();
  if (!out.empty()) {
    std::printf("rendered %lld frames of %dx%d to %s\n", static_cast<long long>(sink.drawn()),
                frame.width, frame.height, out.c_str());
  }
  if (video != nullptr) {
    // The speed against the video's own length, and what held it up.
    const double total = video->total_seconds;
    // 600 frames at 60 fps are 10 seconds of video; encoded in 5 seconds they are reported as
    // 2.00x. The three shares need not add up to 100, since event handling and ending the run
    // belong to none of them. The tests on total keep a zero duration from being divided by.
    std::printf("encoded %lld frames of %dx%d at %d fps%s to %s in %.1f s (%.2fx real time: "
                "drawing %.0f%%, read-back %.0f%%, waiting for the encoder %.0f%%)\n",
                static_cast<long long>(sink.drawn()), video->width, video->height, steps.fps,
                video->music.empty() ? "" : " with music", video->output.c_str(), total,
                total > 0.0 ? video->seconds / total : 0.0,
                total > 0.0 ? 100.0 * video->drawing_seconds / total : 0.0,
                total > 0.0 ? 100.0 * video->readback_seconds / total : 0.0,
                total > 0.0 ? 100.0 * video->encoder_wait_seconds / total : 0.0);
  }
}

}  // namespace

// Runs the whole job on a player with a loaded document and returns the exit code: it checks the
// range, makes the folder, starts playback, draws through a FrameSinkC and reports. An empty out
// means no PNG files, a null video no encoding. The caller's video settings are completed here
// with rate, music start and length, and later with the timings.
int render_frames(PlayerC& player, const std::string& out, const FrameStepsC& steps,
                  const char* command, const BeforeFrameC& before_frame,
                  VideoSettingsC* video) {
  FrameRunC run;
  // Planned before anything else, so a wrong range leaves no folder behind and starts no device.
  if (const std::string wrong = plan_frames(*player.get_document()->get_scene(), steps, run);
      !wrong.empty()) {
    return korv_fail(command, wrong);
  }
  std::error_code error;
  if (!out.empty()) {
    // Whether the path is a folder afterwards decides, not the result of this call, which is also
    // false for a folder that already exists.
    std::filesystem::create_directories(out, error);
    // Kept aside because the is_directory call below overwrites error.
    const std::error_code made = error;
    if (!std::filesystem::is_directory(out, error)) {
      // The failed creation is the best explanation, then the failed look at the path; with
      // neither, something that is not a folder has that name, hence ENOTDIR.
      const int cause = made ? made.value() : error ? error.value() : ENOTDIR;
      return korv_fail(command, "cannot make the folder " + korv::printable_text(out) + ": " +
                                    korv::error_cause(cause));
    }
  }
  if (video != nullptr) {
    if (run.frame_count == 0) {
      return korv_fail(command, "no frame lies between --from and --to: the video would be empty");
    }
    video->fps = steps.fps;
    // Ticks turned into seconds of music: from 2000 at 1000 ticks per second starts the music at
    // 2.0 seconds.
    video->music_start = static_cast<double>(steps.from) / run.ticks_per_second;
    // Taken from the frames and not from the scene's ticks, so that the sound lasts as long as the
    // pictures: 90 frames at 60 fps give 1.5 seconds.
    video->seconds = static_cast<double>(run.frame_count) / static_cast<double>(steps.fps);
  }
  std::vector<std::string> messages;
  player.set_message_callback([&messages](const char* text, const char* caption) {
    messages.push_back(std::string(caption) + ": " + text);
  });
  // A result other than 0 is a failure, explained by the last message the player sent, or by a
  // general text when it sent none.
  if (player.start_playback(false) != 0) {
    return korv_fail(command, messages.empty() ? std::string("the device could not start")
                                               : messages.back());
  }
  // The cast gives null both for a missing device and for one of another kind. Playback is already
  // running by then, so this way out has to finish it too.
  auto* device = dynamic_cast<OpenGLDeviceC*>(player.get_graphics_device());
  if (device == nullptr) {
    player.finish_playback();
    return korv_fail(command, "the document's graphics device cannot capture frames");
  }

  FrameSinkC sink(player, *device, out, before_frame, video, run.frame_count);
  draw_steps(steps, run, sink);
  // These three calls also run when drawing failed, so that the read-back buffers are released and
  // playback is ended before the failure is reported.
  sink.flush_video();
  player.finish_playback();
  sink.finish();
  if (!sink.failure().empty()) {
    return korv_fail(command, sink.failure());
  }
  report_frames(sink, out, steps, video);
  return KORV_EXIT_OK;
}

namespace {

// The video's sound: --music, else the document's music file (its bare name) in the
// document's folder, else none. False with error set when --music cannot be read.
bool choose_music(const CommandArgumentsC& arguments, const std::string& document_path,
                  const std::string& music_file_name, std::string& music, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code status;
  if (const std::string* given = arguments.value("music")) {
    // ffmpeg reads it by name: it is looked at here first, so that a FIFO, a device or
    // a file larger than music may be is one line instead of an encoder that waits.
    korv::RegularFileC file;
    // Opened only as a test: a file that was asked for by name and cannot be read ends the run,
    // while a missing one taken from the document merely costs the sound.
    if (!file.open(given->c_str(), kMusicFileLimit)) {
      error = "cannot read the music file " + korv::printable_text(*given) + ": " + file.error();
      return false;
    }
    music = *given;
    return true;
  }
  // Only the last part of the stored name counts, so the file is looked for beside the document
  // wherever the name pointed before. An empty name, "." or ".." means no music and gives no
  // warning.
  const std::string bare = bare_file_name(music_file_name);
  if (bare.empty() || bare == "." || bare == "..") {
    return true;
  }
  const fs::path beside = fs::path(document_path).parent_path() / bare;
  korv::RegularFileC file;
  if (file.open(beside.c_str(), kMusicFileLimit)) {
    music = beside.string();
  } else if (!fs::exists(fs::symlink_status(beside, status))) {
    std::fprintf(stderr, "korv render: the music file %s is not beside the document: the "
                         "video has no sound\n", korv::printable_text(bare).c_str());
  } else {
    // symlink_status does not follow links, so a link whose target is gone counts as present and
    // gets this message, not the one about a missing file.
    std::fprintf(stderr, "korv render: the music file %s beside the document cannot be read (%s): "
                         "the video has no sound\n", korv::printable_text(bare).c_str(),
                 file.error().c_str());
  }
  return true;
}

// Checks the options against each other first, then loads the document, resolves the times that
// need its scene, and hands over to render_frames. Mistakes in the options are reported before
// ffmpeg is looked for or a document is opened.
int run_render(const CommandArgumentsC& arguments) {
  if (arguments.positional().size() != 1) {
    return korv_usage_error("render", "expects one document");
  }
  const std::string* video = arguments.value("video");
  if (video != nullptr && video->empty()) {
    return korv_usage_error("render", "--video needs a file name");
  }
  const std::string* out = arguments.value("out");
  if ((out == nullptr || out->empty()) && video == nullptr) {
    return korv_usage_error("render", "--out DIR or --video FILE is needed");
  }
  if (video == nullptr && (arguments.has("music") || arguments.has("crf"))) {
    return korv_usage_error("render", "--music and --crf go with --video");
  }
  if (video != nullptr && arguments.has("frames")) {
    return korv_usage_error("render", "--frames cannot make a video: a video has every frame");
  }
  const bool compo = arguments.has("compo");
  if (compo && video == nullptr) {
    return korv_usage_error("render", "--compo goes with --video");
  }
  // Refused rather than overridden, so that no given value is silently ignored. --msaa and --music
  // stay free to use with --compo.
  for (const char* fixed : {"size", "fps", "crf"}) {
    if (compo && arguments.has(fixed)) {
      return korv_usage_error("render", std::string("--compo sets the video's size, rate and "
                                                    "quality: leave out --") + fixed);
    }
  }
  // Zero stands for no multisampling. parse_samples overwrites the value, so an --msaa wins over
  // the 4 samples of --compo.
  std::int32_t samples = compo ? kCompoSamples : 0;
  if (const std::string* text = arguments.value("msaa")) {
    if (!parse_samples(*text, samples)) {
      return korv_usage_error("render", std::string(kSamplesUsage) + ", not '" + *text + "'");
    }
  }
  std::int64_t crf = kDefaultCrf;
  if (const std::string* text = arguments.value("crf")) {
    if (!parse_count(*text, crf) || crf > kLargestCrf) {
      return korv_usage_error("render", "--crf takes a whole number from 0 to 51, not '" +
                                            *text + "'");
    }
  }
  FrameStepsC steps;
  const std::string usage = parse_frame_steps(arguments, steps);
  if (!usage.empty()) {
    return korv_usage_error("render", usage);
  }
  // Must follow parse_frame_steps; size and fps were refused beside --compo above, so nothing the
  // user gave is overwritten here.
  if (compo) {
    steps.width = kCompoWidth;
    steps.height = kCompoHeight;
    steps.fps = kCompoFps;
  }
  // Looked up before the document is loaded, so that a missing encoder is reported at once and not
  // after the frames have been started.
  if (video != nullptr && find_executable("ffmpeg").empty()) {
    return korv_fail("render", "--video needs ffmpeg, which is not installed (no ffmpeg in PATH)");
  }
  const std::string& path = arguments.positional()[0];
  PlayerC player;
  std::vector<std::string> messages;
  player.set_message_callback([&messages](const char* text, const char* caption) {
    messages.push_back(std::string(caption) + ": " + text);
  });
  const PlaybackSetupC setup = set_up_player(player, false);
  use_offscreen_device(player);
  player.set_samples(samples);
  for (const std::string& warning : setup.warnings) {
    std::fprintf(stderr, "korv render: %s\n", warning.c_str());
  }
  player.initialise(nullptr, false);
  player.set_window_size(steps.width, steps.height);
  if (const i32 loaded = player.load_document_file(path.c_str()); loaded != 0) {
    return korv_fail("render", document_load_failure(player, path, loaded, messages));
  }
  // The scene exists only from here on, so a bad --from or --to is still a usage error although it
  // is found after loading.
  if (const std::string wrong = resolve_frame_times(steps, *player.get_document()->get_scene());
      !wrong.empty()) {
    return korv_usage_error("render", wrong);
  }
  // out cannot be null here: without a video, the check near the top has insisted on a folder name
  // that is not empty.
  if (video == nullptr) {
    return render_frames(player, *out, steps, "render");
  }
  VideoSettingsC video_settings;
  std::string music_error;
  if (!choose_music(arguments, path, player.get_document()->get_music_file_name(),
                    video_settings.music, music_error)) {
    return korv_fail("render", music_error);
  }
  video_settings.output = *video;
  video_settings.crf = static_cast<std::int32_t>(crf);
  if (compo) {
    video_settings.video_kbps = kCompoVideoKbps;
    video_settings.audio_kbps = kCompoAudioKbps;
  }
  // Without --out an empty string is passed, which turns PNG writing off and makes the sink draw
  // through its ring.
  return render_frames(player, out != nullptr ? *out : std::string(), steps, "render", {},
                       &video_settings);
}

}  // namespace

// A const object at namespace scope is private to its file by default; extern makes it visible to
// the rest of the program.
extern const KorvCommandC korv_command_render = {
    "render",
    "draw a document's frames at fixed steps of scene time into PNG files or a video",
    "korv render DOC --out DIR [--fps N] [--size WxH] [--from TIME] [--to TIME] "
    "[--frames K,K,...] [--msaa N] [--video FILE.mp4 [--music FILE] [--crf N | --compo]]",
    "Draws on the offscreen device (no display needed). Frame k shows scene time\n"
    "from + trunc(k x ticks per second / fps) and is written to DIR/frame_NNNNNN.png,\n"
    "named by k; frames are drawn while that time is before --to (the scene's length by\n"
    "default), each exactly once, however long a frame takes. --frames draws only the\n"
    "frames listed; --from must lie before --to and every frame listed before --to.\n"
    "TIME is a whole number of ticks, seconds (\"12.5s\") or beats (\"32b\") at the\n"
    "document's tempo, or the name of one of its labels.\n"
    "--video encodes the same frames with ffmpeg (H.264, yuv420p) into FILE, with the\n"
    "music as AAC from the time of frame 0 for as long as the frames last; --out is then\n"
    "optional. A progress line on stderr shows frames done, frames per second and the\n"
    "time left. --compo makes the video a demo party asks for: 1920x1080 at 60 fps,\n"
    "H.264 High in yuv420p at a constant 10 Mbit/s, AAC at 256 kbit/s and 48 kHz, drawn\n"
    "with 4 samples per pixel (--msaa changes that). --msaa N draws with N samples per\n"
    "pixel: smooth edges, in offscreen buffers too.",
    kOptions,
    run_render,
};
