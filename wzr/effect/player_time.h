// What the wzr module's effects last started with: a copy of the time base of the
// last initialize pass, and whether a WZR Player effect has been initialised at all.
// Parts of the module that convert document ticks without being handed a time base
// read them.
#pragma once

#include "animation/time/time_base.h"

// The module's own time base: 120 beats per minute, subdivision 4 and time setting B 2
// until a player effect is initialised.
TimeBaseC& wzr_module_time_base();
// Copies the settings of time into the module's time base and notes the start.
void wzr_note_player_initialized(const TimeBaseC& time);
bool wzr_player_initialized();
// Back to the state of a freshly loaded module (the default time base, no start).
void wzr_reset_player_time();
