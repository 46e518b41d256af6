// Encoding rendered frames into a video file with ffmpeg. ffmpeg runs as a child
// process started with an argument vector (no shell) that dies with korv; raw RGBA
// frames, rows top-down, go to it through a pipe; it writes H.264 in yuv420p, with the
// music as AAC when there is some, into a temporary file beside the video that replaces
// the video only when ffmpeg succeeded. Its own messages are kept aside and the last
// one is reported when it fails.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/child_process.h"
#include "platform/output_file.h"

struct VideoSettingsC {
  std::string output;            // the video file, replaced whole when the encoding succeeds
  std::int32_t width = 0;        // of every frame given
  std::int32_t height = 0;
  std::int32_t fps = 60;
  std::int32_t crf = 18;         // x264's constant rate factor, 0 (lossless) to 51
  std::string music;             // a sound file, or empty for a silent video
  double music_start = 0.0;      // seconds into the music at the first frame (may be < 0)
  double seconds = 0.0;          // the video's length: frames / fps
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
  // One frame of width x height x 4 bytes. False with error set when ffmpeg stopped
  // taking frames (it is then waited for and its own message reported).
  bool write_frame(const std::uint8_t* rgba, std::size_t bytes, std::string& error);
  // Ends the input, waits for ffmpeg and puts its video in place of the old one;
  // false with error set when it failed (the old video is then kept).
  bool finish(std::string& error);

 private:
  std::string failure_text(const std::string& what);

  korv::OutputFileC output_;  // the temporary file ffmpeg writes
  korv::ChildProcessC ffmpeg_;  // fed frames through a pipe, its stderr kept aside
  std::size_t frame_bytes_ = 0;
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
