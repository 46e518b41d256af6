// The demo clock, in milliseconds since scene time 0: the music's play position while
// the sound library plays a stream (the music is the master clock and is never
// corrected), otherwise the steady counter measured from the start.
#pragma once

#include <cstdint>

class DemoClockC {
 public:
  // Starts the clock at start_position ticks: the music is rewound and played (and
  // moved to the start position), or the counter is taken as the start time.
  void start(std::int32_t start_position, double ticks_per_second);
  // Milliseconds of scene time since tick 0.
  std::int32_t read() const;

  // The steady counter in milliseconds.
  static std::int64_t counter_reading();

 private:
  std::int32_t start_position_ = 0;
  std::int64_t start_time_ = 0;
  double ticks_per_second_ = 0.0;
};
