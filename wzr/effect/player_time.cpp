/*
 * Keeps one time base and one flag for the whole module: noting a start overwrites both, a reset
 * restores both, and callers' references stay valid throughout.
 */
#include "wzr/effect/player_time.h"

namespace {

bool player_initialized = false;

}  // namespace

TimeBaseC& wzr_module_time_base() {
  // Built on the first call, so start-up order does not matter.
  static TimeBaseC time(120, 4, 2);
  return time;
}

void wzr_note_player_initialized(const TimeBaseC& time) {
  TimeBaseC& own = wzr_module_time_base();
  own.beats_per_minute = time.beats_per_minute;
  own.beat_subdivision = time.beat_subdivision;
  own.time_setting_b = time.time_setting_b;
  own.ticks_per_second = time.ticks_per_second;
  own.seconds_per_tick = time.seconds_per_tick;
  own.playing = time.playing;
  player_initialized = true;
}

bool wzr_player_initialized() { return player_initialized; }

void wzr_reset_player_time() {
  wzr_module_time_base() = TimeBaseC(120, 4, 2);
  player_initialized = false;
}
