// The demo clock, in milliseconds since scene time 0: the music's play position while
// the sound library plays a stream (the music is the master clock and is never
// corrected), otherwise the steady counter measured from the start. korv play also
// pauses it and moves it to any tick; the music follows to the sample.
#pragma once

#include <cstdint>

class MusicC;

class DemoClockC {
 public:
  // The music the clock follows while it plays a stream; owned by the caller.
  explicit DemoClockC(MusicC& music) : music_(music) {}

  // Starts the clock at start_position ticks: the music is rewound and played (and
  // moved to the start position), or the counter is taken as the start time.
  void start(std::int32_t start_position, double ticks_per_second);
  // Milliseconds of scene time since tick 0.
  std::int32_t read() const;

  // Scene time in ticks, read to the music's sample when it has a stream.
  std::int32_t read_ticks() const;
  // Moves the clock to ticks, paused or playing as it was.
  void seek(std::int32_t ticks);
  // Holds the clock, and stops the music, until resume.
  void pause();
  void resume();
  bool paused() const { return paused_; }
  // The tick rate changes (a reloaded document's tempo) at the same scene time.
  void set_ticks_per_second(double ticks_per_second);

  // The steady counter in milliseconds.
  static std::int64_t counter_reading();

  // The music frame at which a scene time starts: the first whose time is not before
  // it, so that reading the clock there gives the tick back.
  static std::int64_t frame_of_ticks(std::int32_t ticks, double ticks_per_second);

 private:
  static std::int64_t counter_microseconds();
  void restart_at(std::int32_t ticks);

  MusicC& music_;
  std::int32_t start_position_ = 0;
  std::int64_t start_time_us_ = 0;
  double ticks_per_second_ = 0.0;
  bool paused_ = false;
  std::int32_t paused_ticks_ = 0;
};
