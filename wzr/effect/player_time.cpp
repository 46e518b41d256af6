/*
 * Keeps the module's own copy of a player's timing: each start overwrites the earlier settings
 * member by member, then marks a player as initialised.
 */
#include "wzr/effect/player_time.h"

void copy_time_base(const TimeBaseC& from, TimeBaseC& to) {
  to.beats_per_minute = from.beats_per_minute;
  to.beat_subdivision = from.beat_subdivision;
  to.time_setting_b = from.time_setting_b;
  to.ticks_per_second = from.ticks_per_second;
  to.seconds_per_tick = from.seconds_per_tick;
  to.playing = from.playing;
}

void PlayerTimeC::note_player_initialized(const TimeBaseC& time) {
  copy_time_base(time, time_);
  initialized_ = true;
}
