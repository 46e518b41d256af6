// Encoding rendered frames into a video file with ffmpeg. ffmpeg runs as a child
// process started with an argument vector (no shell) that dies with korv; raw frames
// as the device reads them back (BGRA, rows bottom-up) wait in a short queue and a
// writer thread feeds them to it through a pipe, so drawing goes on while it encodes;
// it writes H.264 in yuv420p, with the music as AAC when there is some, into a
// temporary file beside the video that replaces the video only when ffmpeg succeeded.
// Its own messages are kept aside and the last one is reported when it fails.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "platform/output_file.h"

struct VideoSettingsC {
  std::string output;            // the video file, replaced whole when the encoding succeeds
  std::int32_t width = 0;        // of every frame given
  std::int32_t height = 0;
  std::int32_t fps = 60;
  std::int32_t crf = 18;         // x264's constant rate factor, 0 (lossless) to 51
  // A constant rate in kbit/s held over the whole video (filler data where the
  // content needs less), instead of the constant quality crf gives; 0: crf.
  std::int32_t video_kbps = 0;
  std::int32_t audio_kbps = 192;  // AAC, at 48 kHz
  std::string music;             // a sound file, or empty for a silent video
  double music_start = 0.0;      // seconds into the music at the first frame (may be < 0)
  double seconds = 0.0;          // the video's length: frames / fps
  // Where the time went, filled in by the run that encodes: drawing the frames
  // (reading them into pixel buffers included), taking their bytes back, waiting for
  // room in the encoder's queue, and all of it.
  double drawing_seconds = 0.0;
  double readback_seconds = 0.0;
  double encoder_wait_seconds = 0.0;
  double total_seconds = 0.0;
  std::uint64_t encoder_peak_bytes = 0;  // ffmpeg's largest resident size
};

// How render finds ffmpeg before it starts: the platform's search of PATH.
using korv::find_executable;

// ffmpeg's command line, its own name first; file names are marked as files so that no
// name is ever read as an option or as another protocol.
std::vector<std::string> ffmpeg_arguments(const std::string& program,
                                          const VideoSettingsC& settings);

class VideoEncoderC {
 public:
  VideoEncoderC() = default;
  VideoEncoderC(const VideoEncoderC&) = delete;
  VideoEncoderC& operator=(const VideoEncoderC&) = delete;
  // Stops an unfinished ffmpeg, waits for it and removes what it wrote.
  ~VideoEncoderC();

  // Finds ffmpeg and starts it. False with error set when it is missing or cannot start.
  bool start(const VideoSettingsC& settings, std::string& error);
  // A buffer for the next frame: one the writer is done with, else a new one.
  std::vector<std::uint8_t> spare_frame();
  // Queues one frame of width x height x 4 bytes (BGRA, rows bottom-up), waiting while
  // the queue is full. False with error set when ffmpeg stopped taking frames (it is
  // then waited for and its own message reported).
  bool queue_frame(std::vector<std::uint8_t> frame, std::string& error);
  // Writes every queued frame, ends the input, waits for ffmpeg and puts its video in
  // place of the old one; false with error set when it failed (the old video is kept).
  bool finish(std::string& error);

  // Seconds queue_frame spent waiting for room: the time the encoder held drawing up.
  double waited_seconds() const { return waited_seconds_; }
  // ffmpeg's largest resident size, once it ended.
  std::uint64_t encoder_peak_bytes() const { return ffmpeg_.peak_memory_bytes(); }

  // Frames that may wait for the writer: with the one being written and the one being
  // drawn, what the video holds in memory beside ffmpeg.
  static constexpr std::size_t kQueueLength = 2;

 private:
  void write_frames();
  void stop_writer();
  std::string failure_text(const std::string& what);

  korv::OutputFileC output_;  // the temporary file ffmpeg writes
  korv::ChildProcessC ffmpeg_;  // fed frames through a pipe, its stderr kept aside
  std::size_t frame_bytes_ = 0;

  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queue_;  // frames to write, oldest first
  std::vector<std::vector<std::uint8_t>> spare_;  // buffers written out, for reuse
  bool closing_ = false;   // no more frames come: the writer ends when the queue is empty
  int write_cause_ = 0;    // errno of the write that failed, 0 while writes succeed
  std::thread writer_;
  double waited_seconds_ = 0.0;
};

// "frame 40/120  31.2 fps  0:03 left" on stderr: redrawn in place on a terminal (at most
// five times a second), otherwise written as a line every few seconds; the last frame
// always gets its line.
class ProgressLineC {
 public:
  explicit ProgressLineC(std::int64_t total);
  void frame_done(std::int64_t done);
  // Ends a line left open on a terminal, so that a message after it starts afresh.
  void close();

 private:
  std::int64_t total_;
  bool terminal_;
  bool open_ = false;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_;
};

// The text of the progress line.
std::string progress_text(std::int64_t done, std::int64_t total, double elapsed_seconds);
