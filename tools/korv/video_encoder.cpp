#include "tools/korv/video_encoder.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/output_file.h"

namespace {

// Fixed notation with microsecond steps, so 1.5 becomes "1.500000" and a tiny value does not turn
// into an exponent.
std::string decimal(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}

// The last line of what ffmpeg wrote to its stderr, at most a few hundred bytes of it.
std::string last_line_of(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  const std::size_t newline = text.find_last_of("\r\n");
  std::string line = newline == std::string::npos ? text : text.substr(newline + 1);
  constexpr std::size_t kLongest = 300;
  if (line.size() > kLongest) {
    line = line.substr(0, kLongest) + "...";
  }
  return line;
}

}  // namespace

std::vector<std::string> ffmpeg_arguments(const std::string& program,
                                          const VideoSettingsC& settings) {
  // Frames before the music's start (a negative start) get silence in front of it.
  const double lead = settings.music_start < 0.0 ? -settings.music_start : 0.0;
  const bool music = !settings.music.empty() && settings.seconds > lead;
  std::vector<std::string> words = {
      program, "-hide_banner", "-nostdin", "-loglevel", "error", "-y",
      "-f", "rawvideo", "-pix_fmt", "bgra",
      "-video_size", std::to_string(settings.width) + "x" + std::to_string(settings.height),
      // With the music as a second input, ffmpeg reads each input in a thread of its
      // own with a queue of 8 packets: 64 MB of raw frames at 1080p; 2 keep it fed.
      "-framerate", std::to_string(settings.fps), "-thread_queue_size", "2", "-i", "pipe:0"};
  if (music) {
    words.insert(words.end(), {"-ss", decimal(settings.music_start + lead), "-t",
                               decimal(settings.seconds - lead), "-i", "file:" + settings.music});
  }
  words.insert(words.end(), {"-map", "0:v:0"});
  if (music) {
    words.insert(words.end(), {"-map", "1:a:0"});
  }
  // Frames come with OpenGL's rows, bottom-up. yuv420p halves the colour planes: an odd
  // width or height gets one black line more. At a rate factor x264's "ultrafast" keeps
  // the look of "veryfast" at the same factor (measured on Kelp4 at 1080p against a
  // lossless encoding of the same frames: SSIM 0.9737 against 0.9727 at 18) with 40 %
  // of its processor time and 60 % of its memory, for a file about 2.8 times as large;
  // the drawing needs those cores more. A constant rate keeps "veryfast", whose frames
  // look better at the same rate.
  // What x264 holds grows with its threads (one frame each and their references, about
  // 20 MB a thread at 1080p: 850 MB with the 22 it takes on 15 cores) and with the frames
  // it looks ahead: 4 threads and 5 frames keep it near 230 MB (350 MB with "veryfast").
  const char* preset = settings.video_kbps > 0 ? "veryfast" : "ultrafast";
  words.insert(words.end(), {"-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-c:v", "libx264",
                             "-preset", preset, "-pix_fmt", "yuv420p", "-threads", "4"});
  if (settings.video_kbps > 0) {
    // A constant rate: the bounds and the buffer at the rate, and x264's constant-rate
    // signalling, which pads quiet frames with filler so the rate holds everywhere.
    // High is what x264 makes of yuv420p anyway; named, so that no player has to guess.
    const std::string rate = std::to_string(settings.video_kbps) + "k";
    words.insert(words.end(), {"-profile:v", "high", "-b:v", rate, "-minrate", rate, "-maxrate", rate, "-bufsize",
                               rate, "-x264-params", "rc-lookahead=5:nal-hrd=cbr"});
  } else {
    words.insert(words.end(),
                 {"-crf", std::to_string(settings.crf), "-x264-params", "rc-lookahead=5"});
  }
  if (music && lead > 0.0) {
    words.insert(words.end(),
                 {"-af", "adelay=" + std::to_string(std::llround(lead * 1000.0)) + ":all=1"});
  }
  if (music) {
    words.insert(words.end(), {"-c:a", "aac", "-b:a", std::to_string(settings.audio_kbps) + "k",
                               "-ar", "48000"});
  }
  words.insert(words.end(), {"-movflags", "+faststart", "file:" + settings.output});
  return words;
}

VideoEncoderC::~VideoEncoderC() {
  // An unfinished encoder is stopped first, so that a write the writer is blocked in
  // fails; then the input ends and ffmpeg is waited for; output_ then removes what it
  // wrote.
  if (writer_.joinable()) {
    {
      const std::lock_guard<std::mutex> hold(lock_);
      closing_ = true;
      queue_.clear();
    }
    changed_.notify_all();
    ffmpeg_.terminate();
    writer_.join();
  }
  ffmpeg_.close_input();
  ffmpeg_.terminate();
  ffmpeg_.wait();
}

bool VideoEncoderC::start(const VideoSettingsC& settings, std::string& error) {
  const std::string program = find_executable("ffmpeg");
  if (program.empty()) {
    error = "ffmpeg is not installed (no ffmpeg in PATH): install it to encode videos";
    return false;
  }
  if (settings.width <= 0 || settings.height <= 0 || settings.fps <= 0) {
    error = "the video needs a frame size and a frame rate";
    return false;
  }
  // A write to ffmpeg after it stopped must fail with EPIPE, not end this process.
  korv::ignore_broken_pipe();

  // ffmpeg writes a temporary file beside the video (named with its extension, from
  // which ffmpeg picks the format); only finish() puts it in the video's place.
  if (!output_.open(settings.output, error, 0666, true)) {
    return false;
  }
  VideoSettingsC encoded = settings;
  encoded.output = output_.temporary_path();
  // Frames go through a pipe and its messages are kept aside. ffmpeg dies with this
  // process, so a killed korv never leaves an encoder finishing a short video; it starts
  // with the default SIGPIPE handling, whatever this process set.
  korv::ChildOptionsC options;
  options.streams = {korv::ChildStreamsC::kPipe, korv::ChildStreamsC::kNullDevice,
                     korv::ChildStreamsC::kCapture};
  options.dies_with_parent = true;
  options.default_sigpipe = true;
  if (!ffmpeg_.start(program, ffmpeg_arguments(program, encoded), options, error)) {
    output_.abandon();
    return false;
  }
  frame_bytes_ = static_cast<std::size_t>(settings.width) * settings.height * 4;
  writer_ = std::thread([this] { write_frames(); });
  return true;
}

void VideoEncoderC::write_frames() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return closing_ || !queue_.empty(); });
    if (queue_.empty()) {
      return;
    }
    std::vector<std::uint8_t> frame = std::move(queue_.front());
    hold.unlock();
    int cause = 0;
    const bool written = ffmpeg_.write_input(frame.data(), frame.size(), cause);
    hold.lock();
    queue_.pop_front();
    spare_.push_back(std::move(frame));
    if (!written) {
      write_cause_ = cause;
      queue_.clear();
      changed_.notify_all();
      return;
    }
    changed_.notify_all();
  }
}

void VideoEncoderC::stop_writer() {
  if (!writer_.joinable()) {
    return;
  }
  {
    const std::lock_guard<std::mutex> hold(lock_);
    closing_ = true;
  }
  changed_.notify_all();
  writer_.join();
}

std::vector<std::uint8_t> VideoEncoderC::spare_frame() {
  const std::lock_guard<std::mutex> hold(lock_);
  if (spare_.empty()) {
    return {};
  }
  std::vector<std::uint8_t> frame = std::move(spare_.back());
  spare_.pop_back();
  return frame;
}

bool VideoEncoderC::queue_frame(std::vector<std::uint8_t> frame, std::string& error) {
  if (!ffmpeg_.running() || !writer_.joinable()) {
    error = "ffmpeg is not running";
    return false;
  }
  if (frame.size() != frame_bytes_) {
    error = "a frame changed its size during the video";
    return false;
  }
  int cause = 0;
  {
    // The frame being written stays at the queue's front until it is out.
    std::unique_lock<std::mutex> hold(lock_);
    const auto start = std::chrono::steady_clock::now();
    changed_.wait(hold, [this] { return write_cause_ != 0 || queue_.size() < kQueueLength; });
    waited_seconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cause = write_cause_;
    if (cause == 0) {
      queue_.push_back(std::move(frame));
    }
  }
  if (cause == 0) {
    changed_.notify_all();
    return true;
  }
  stop_writer();
  ffmpeg_.close_input();
  ffmpeg_.wait();
  error = failure_text(cause == EPIPE ? "ffmpeg stopped taking frames"
                                      : "writing to ffmpeg failed: " +
                                            std::string(std::strerror(cause)));
  return false;
}

bool VideoEncoderC::finish(std::string& error) {
  stop_writer();
  ffmpeg_.close_input();
  if (write_cause_ != 0 && ffmpeg_.running()) {
    ffmpeg_.wait();
    error = failure_text(write_cause_ == EPIPE ? "ffmpeg stopped taking frames"
                                               : "writing to ffmpeg failed: " +
                                                     std::string(std::strerror(write_cause_)));
    output_.abandon();
    return false;
  }
  if (!ffmpeg_.running()) {
    error = "ffmpeg is not running";
    return false;
  }
  const int status = ffmpeg_.wait();
  if (status >= 0 && korv::exited_normally(status) && korv::exit_status_of(status) == 0) {
    return output_.commit(error);
  }
  output_.abandon();
  error = failure_text(
      status < 0 ? std::string("ffmpeg could not be waited for")
      : korv::exited_normally(status)
          ? "ffmpeg failed (exit status " + std::to_string(korv::exit_status_of(status)) + ")"
          : "ffmpeg was ended by signal " + std::to_string(korv::end_signal_of(status)));
  return false;
}

std::string VideoEncoderC::failure_text(const std::string& what) {
  const std::string said = last_line_of(ffmpeg_.captured_errors(4096));
  return said.empty() ? what : what + ": " + said;
}

// The time left assumes the average rate so far and is rounded to whole seconds: 100 of 1000
// frames after 10 seconds is 10 fps, so 900 frames take 90 seconds, shown as "1:30". Without a
// rate yet it shows "?".
std::string progress_text(std::int64_t done, std::int64_t total, double elapsed_seconds) {
  const double rate = elapsed_seconds > 0.0 ? static_cast<double>(done) / elapsed_seconds : 0.0;
  char left[32] = "?";
  if (rate > 0.0) {
    const auto seconds = static_cast<long long>(static_cast<double>(total - done) / rate + 0.5);
    std::snprintf(left, sizeof left, "%lld:%02lld", seconds / 60, seconds % 60);
  }
  char text[128];
  std::snprintf(text, sizeof text, "frame %lld/%lld  %.1f fps  %s left",
                static_cast<long long>(done), static_cast<long long>(total), rate, left);
  return text;
}

ProgressLineC::ProgressLineC(std::int64_t total)
    : total_(total),
      terminal_(korv::standard_error_is_terminal()),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

void ProgressLineC::frame_done(std::int64_t done) {
  const auto now = std::chrono::steady_clock::now();
  const bool last = done >= total_;
  const auto gap = terminal_ ? std::chrono::milliseconds(200) : std::chrono::milliseconds(5000);
  // The first line also waits one gap, because last_ begins at the start time. The final frame
  // skips the throttle.
  if (!last && now - last_ < gap) {
    return;
  }
  last_ = now;
  const std::string text =
      progress_text(done, total_, std::chrono::duration<double>(now - start_).count());
  if (terminal_) {
    // The carriage return goes back to the line's start and the escape sequence clears what a
    // longer earlier text left behind.
    std::fprintf(stderr, "\r%s\x1b[K%s", text.c_str(), last ? "\n" : "");
    open_ = !last;
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
  }
  std::fflush(stderr);
}

void ProgressLineC::close() {
  if (open_) {
    std::fputc('\n', stderr);
    open_ = false;
  }
}
