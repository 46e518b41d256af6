#include "player/core/demo_clock.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "animation/math/saturate.h"
#include "player/sound/music.h"

namespace {

std::int64_t ticks_to_microseconds(std::int32_t ticks, double ticks_per_second) {
  if (!(ticks_per_second > 0.0)) {
    return 0;
  }
  return static_cast<std::int64_t>(std::ceil(static_cast<double>(ticks) * 1e6 / ticks_per_second));
}

// A clock reading never runs before tick 0.
std::int32_t clamp_ticks(double ticks) { return ticks > 0.0 ? truncate_to_i32(ticks) : 0; }

}  // namespace

std::int64_t DemoClockC::counter_reading() { return counter_microseconds() / 1000; }

std::int64_t DemoClockC::counter_microseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t DemoClockC::frame_of_ticks(std::int32_t ticks, double ticks_per_second) {
  if (!(ticks_per_second > 0.0) || ticks <= 0) {
    return 0;
  }
  // The product is exact in a double for every tick and tempo a document holds; the
  // small allowance keeps a frame that lies exactly on the tick from rounding up.
  return static_cast<std::int64_t>(
      std::ceil(static_cast<double>(ticks) * MusicC::kMixingRate / ticks_per_second - 1e-7));
}

void DemoClockC::start(std::int32_t start_position, double ticks_per_second) {
  start_position_ = start_position;
  ticks_per_second_ = ticks_per_second;
  paused_ = false;
  if (music_.clock_running()) {
    music_.start();
    if (start_position > 0) {
      music_.seek_frame(frame_of_ticks(start_position, ticks_per_second));
    }
    return;
  }
  start_time_us_ = counter_microseconds() - ticks_to_microseconds(start_position, ticks_per_second);
}

std::int32_t DemoClockC::read() const {
  if (music_.clock_running()) {
    return music_.position();
  }
  const std::int64_t elapsed = (counter_microseconds() - start_time_us_) / 1000;
  // Past 24 days the reading stays at its largest value rather than wrapping back.
  return elapsed > std::numeric_limits<std::int32_t>::max()
             ? std::numeric_limits<std::int32_t>::max()
             : static_cast<std::int32_t>(elapsed);
}

std::int32_t DemoClockC::read_ticks() const {
  if (paused_) {
    return paused_ticks_;
  }
  if (music_.clock_running()) {
    return clamp_ticks(static_cast<double>(music_.position_frame()) * ticks_per_second_ /
                       MusicC::kMixingRate);
  }
  return clamp_ticks(static_cast<double>(counter_microseconds() - start_time_us_) *
                     ticks_per_second_ / 1e6);
}

void DemoClockC::restart_at(std::int32_t ticks) {
  if (music_.clock_running()) {
    music_.play_from(frame_of_ticks(ticks, ticks_per_second_));
    return;
  }
  start_time_us_ = counter_microseconds() - ticks_to_microseconds(ticks, ticks_per_second_);
}

void DemoClockC::seek(std::int32_t ticks) {
  ticks = std::max(ticks, 0);
  if (paused_) {
    paused_ticks_ = ticks;
    return;
  }
  // A stop before the move fades the music out and play fades it in again, so a seek
  // is heard as a cut rather than a click.
  music_.stop();
  restart_at(ticks);
}

void DemoClockC::pause() {
  if (paused_) {
    return;
  }
  paused_ticks_ = read_ticks();
  paused_ = true;
  music_.stop();
}

void DemoClockC::resume() {
  if (!paused_) {
    return;
  }
  paused_ = false;
  restart_at(paused_ticks_);
}

void DemoClockC::set_ticks_per_second(double ticks_per_second) {
  const std::int32_t now = read_ticks();
  ticks_per_second_ = ticks_per_second;
  seek(now);
}
