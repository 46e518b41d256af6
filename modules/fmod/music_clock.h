// The play position of one stream, the demo's master clock. Two ways of telling time:
//  - SAMPLES: the frames the audio callback handed to the device, less the device's
//    buffer, interpolated with the steady clock between callbacks;
//  - STEADY: the steady clock since play started, for drivers that only pretend to play
//    (SDL's dummy and disk drivers sleep whole milliseconds per buffer, so counting
//    what their callback takes runs fast).
// While playing the position never goes back; only set_position() moves it back. After
// the music's last frame it goes on in time (the rest is silence), so a demo whose
// music ends early, or is cut short by damage, still plays to its end.
// Not thread safe: the caller serialises (the audio device lock).
#pragma once

#include <chrono>
#include <cstdint>

class MusicClockC {
 public:
  using TimeT = std::chrono::steady_clock::time_point;
  enum class ModeE { SAMPLES, STEADY };

  // latency_frames: how far the device plays behind what the callback last handed it.
  MusicClockC(int rate, ModeE mode, std::int64_t latency_frames);

  ModeE mode() const { return mode_; }
  bool running() const { return running_; }

  // The stream has given its last frame: the device frames after it count as time.
  void set_ended(bool ended) { ended_ = ended; }
  // Where play (re)starts; keeps running if running.
  void set_position(std::int64_t frames, TimeT now);
  // first_frame: the stream frame the next callback takes first.
  void start(std::int64_t first_frame, TimeT now);
  void stop(TimeT now);

  // Audio callback, once per device buffer while running: the buffer holds
  // buffer_frames frames from device frame device_begin on, the first mixed_frames of
  // them taken from the stream.
  void on_callback(std::int64_t device_begin, std::int64_t buffer_frames,
                   std::int64_t mixed_frames, TimeT now);

  std::int64_t position(TimeT now);
  std::uint32_t position_ms(TimeT now);

 private:
  // A run of stream frames laid down back to back in device frames.
  struct SegmentS {
    std::int64_t device_start = 0;
    std::int64_t stream_start = 0;
    std::int64_t frames = -1;  // -1: none
  };

  std::int64_t frames_since(TimeT then, TimeT now) const;
  std::int64_t sample_position(TimeT now) const;
  void restart(std::int64_t frames, TimeT now);

  const int rate_;
  const ModeE mode_;
  const std::int64_t latency_;
  bool running_ = false;
  bool ended_ = false;
  std::int64_t base_ = 0;   // position when play (re)started or stopped
  std::int64_t floor_ = 0;  // the last position reported
  TimeT started_{};
  // SAMPLES only.
  std::int64_t next_frame_ = 0;  // stream frame the next callback takes first
  SegmentS current_;
  SegmentS previous_;
  bool anchored_ = false;
  std::int64_t first_device_ = 0;  // device frame of the first callback since (re)start
  std::int64_t anchor_device_end_ = 0;
  TimeT anchor_time_{};
};
