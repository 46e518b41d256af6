// Tempo and tick conversion handed to every initialize and eval_state. Modules read
// the data members directly, so their order and types are part of the interface
// between separately built modules: never reorder or insert members.
// A tick is 1/(256 x beat subdivision) of a beat.
#pragma once

#include <cstdint>

class TimeBaseC {
 public:
  TimeBaseC(std::int32_t beats_per_minute, std::int32_t beat_subdivision, std::int32_t time_setting_b);
  virtual ~TimeBaseC() = default;

  // count events at rate per second, in ticks
  virtual double to_ticks(double count, double rate);
  // ticks as a count of events at rate per second
  virtual double from_ticks(double ticks, double rate);
  virtual std::int32_t get_beats_per_minute();
  virtual std::int32_t get_beat_subdivision();
  virtual std::int32_t get_time_setting_b();
  virtual std::uint32_t get_playing();
  virtual void set_playing(std::uint32_t playing);

  std::int32_t beats_per_minute;
  std::int32_t beat_subdivision;
  // Carried for modules that ask for it; it does not enter the tick rate.
  std::int32_t time_setting_b;
  double ticks_per_second;  // 256 x beats_per_minute x beat_subdivision / 60
  double seconds_per_tick;
  std::uint32_t playing = 0;  // the player sets 1 before every frame
};

// Ticks in one subdivision step of a beat: a beat lasts 256 x beat subdivision ticks.
inline constexpr std::int32_t kTicksPerSubdivision = 256;

// Ticks per second for a tempo, 256 x beats_per_minute x beat_subdivision / 60 rounded
// once: 2048 at 120 beats per minute and subdivision 4. TimeBaseC holds this rate, and
// times written in seconds in project texts are read with it.
double tempo_ticks_per_second(std::int32_t beats_per_minute, std::int32_t beat_subdivision);

// The player's clock rate for a tempo: beats_per_minute x beat_subdivision x
// 4.266666666666667, 256 / 60 as the player has always applied it. For some tempos
// (23 beats a minute, subdivision 1) it lies one unit in the last place away from
// tempo_ticks_per_second. Everything that times frames as the player does (the clock,
// korv play, render and view) takes this one, so their frames land on the same ticks.
double clock_ticks_per_second(std::int32_t beats_per_minute, std::int32_t beat_subdivision);

// The player's clock: elapsed milliseconds as a whole tick, truncated toward zero.
std::int32_t milliseconds_to_ticks(double elapsed_ms, std::int32_t beats_per_minute,
                                   std::int32_t beat_subdivision);
