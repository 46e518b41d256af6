#include "animation/time/time_base.h"

#include "animation/math/saturate.h"

double tempo_ticks_per_second(std::int32_t beats_per_minute, std::int32_t beat_subdivision) {
  // Starting with 256.0 keeps the product in double; multiplying the two integers first could
  // overflow.
  return 256.0 * beats_per_minute * beat_subdivision / 60.0;
}

double clock_ticks_per_second(std::int32_t beats_per_minute, std::int32_t beat_subdivision) {
  // The product in double: a tempo read from a document can overflow 32 bits.
  return static_cast<double>(beats_per_minute) * beat_subdivision * 4.266666666666667;
}

std::int32_t milliseconds_to_ticks(double elapsed_ms, std::int32_t beats_per_minute,
                                   std::int32_t beat_subdivision) {
  const double ticks_per_second = clock_ticks_per_second(beats_per_minute, beat_subdivision);
  // A tempo read from a document can be anything: keep the conversion defined.
  return truncate_to_i32(elapsed_ms * ticks_per_second * 0.001);
}

// The reciprocal reads the member ticks_per_second, which works because the class declares that
// member before seconds_per_tick.
TimeBaseC::TimeBaseC(std::int32_t beats_per_minute_, std::int32_t beat_subdivision_,
                     std::int32_t time_setting_b_)
    : beats_per_minute(beats_per_minute_),
      beat_subdivision(beat_subdivision_),
      time_setting_b(time_setting_b_),
      ticks_per_second(tempo_ticks_per_second(beats_per_minute_, beat_subdivision_)),
      // A zero tempo has no tick length; 0 keeps every conversion finite.
      seconds_per_tick(ticks_per_second != 0.0 ? 1.0 / ticks_per_second : 0.0) {}

double TimeBaseC::to_ticks(double count, double rate) {
  if (rate == 0.0) {
    return 0.0;
  }
  // With 2048 ticks per second, 30 events at rate 60 last half a second: 1024 ticks.
  return count / rate * ticks_per_second;
}

double TimeBaseC::from_ticks(double ticks, double rate) {
  if (ticks_per_second == 0.0) {
    return 0.0;
  }
  return ticks / ticks_per_second * rate;
}

std::int32_t TimeBaseC::get_beats_per_minute() { return beats_per_minute; }

std::int32_t TimeBaseC::get_beat_subdivision() { return beat_subdivision; }

std::int32_t TimeBaseC::get_time_setting_b() { return time_setting_b; }

std::uint32_t TimeBaseC::get_playing() { return playing; }

void TimeBaseC::set_playing(std::uint32_t value) { playing = value; }
