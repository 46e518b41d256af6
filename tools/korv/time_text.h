// Scene times written as text, the same way in project texts and on korv's command
// line: a whole number of ticks, seconds ("12.5s") or beats ("32b") at a scene's tempo,
// and on the command line also the name of one of the document's labels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class SceneC;

// How many ticks a second and a beat last at a tempo (256 x subdivision ticks a beat).
struct TickRateC {
  double ticks_per_second = 0.0;
  double ticks_per_beat = 0.0;
};
TickRateC tick_rate(std::int32_t beats_per_minute, std::int32_t beat_subdivision);
TickRateC tick_rate(SceneC& scene);

enum class TimeReadC {
  ok,
  not_a_time,    // not a number followed by 's' or 'b'
  out_of_range,  // a time, but more ticks than a scene time holds
};

// "12.5s" or "32b" (also "-2b", "+1.5s", "1e2s"): the nearest whole tick.
TimeReadC read_unit_time(std::string_view text, const TickRateC& rate, std::int32_t& ticks);

// A time from the command line, for option (named in the message, "--at"): whole
// ticks, "12.5s", "32b" at the scene's tempo, or a label's name. Empty on success,
// else one line saying what was wrong and what is taken.
std::string read_scene_time(const std::string& option, const std::string& text, SceneC& scene,
                            std::int32_t& ticks);
