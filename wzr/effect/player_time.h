// What a wzr module's effects last started with: a copy of the time base of the last
// initialize pass of a WZR Player effect, and whether one has been initialised at all.
// Parts of the module that convert document ticks without being handed a time base
// (custom attribute keys) read it from their module's state.
#pragma once

#include "animation/time/time_base.h"

// Copies every member of from into to, as modules read them (TimeBaseC's members are
// its interface): the tempo, both rates and the playing flag.
void copy_time_base(const TimeBaseC& from, TimeBaseC& to);

class PlayerTimeC {
 public:
  // 120 beats per minute, subdivision 4 and time setting B 2 until a player effect is
  // initialised.
  TimeBaseC& get_time_base() { return time_; }
  // Copies the settings of time into the time base and notes the start.
  void note_player_initialized(const TimeBaseC& time);
  bool player_initialized() const { return initialized_; }

 private:
  TimeBaseC time_{120, 4, 2};
  bool initialized_ = false;
};
