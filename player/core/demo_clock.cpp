#include "player/core/demo_clock.h"

#include <chrono>
#include <limits>

#include "player/sound/music.h"

namespace {

std::int64_t ticks_to_milliseconds(std::int32_t ticks, double ticks_per_second) {
  if (!(ticks_per_second > 0.0)) {
    return 0;
  }
  return static_cast<std::int64_t>(static_cast<double>(ticks) * 1000.0 / ticks_per_second);
}

}  // namespace

std::int64_t DemoClockC::counter_reading() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void DemoClockC::start(std::int32_t start_position, double ticks_per_second) {
  start_position_ = start_position;
  ticks_per_second_ = ticks_per_second;
  const std::int64_t start_ms = ticks_to_milliseconds(start_position, ticks_per_second);
  if (music_clock_running()) {
    start_music();
    if (start_ms != 0) {
      seek_music(static_cast<std::int32_t>(start_ms));
    }
    return;
  }
  start_time_ = counter_reading() - start_ms;
}

std::int32_t DemoClockC::read() const {
  if (music_clock_running()) {
    return music_position();
  }
  const std::int64_t elapsed = counter_reading() - start_time_;
  // Past 24 days the reading stays at its largest value rather than wrapping back.
  return elapsed > std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(elapsed);
}
