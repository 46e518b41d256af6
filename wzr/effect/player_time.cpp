#include "wzr/effect/player_time.h"

void PlayerTimeC::note_player_initialized(const TimeBaseC& time) {
  time_.beats_per_minute = time.beats_per_minute;
  time_.beat_subdivision = time.beat_subdivision;
  time_.time_setting_b = time.time_setting_b;
  time_.ticks_per_second = time.ticks_per_second;
  time_.seconds_per_tick = time.seconds_per_tick;
  time_.playing = time.playing;
  initialized_ = true;
}
