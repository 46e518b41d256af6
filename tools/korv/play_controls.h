// korv play's controls: where the seek keys go, the time the window title shows (ticks,
// bar:beat, seconds) and the layer segment the loop key repeats. Plain arithmetic on a
// scene, so tests check it without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class SceneC;

struct PlayTimingC {
  double ticks_per_second = 2048.0;
  std::int32_t ticks_per_beat = 1024;
  // Documents store no metre: bars of four beats, as the authoring guide counts them.
  std::int32_t beats_per_bar = 4;
  std::int32_t length = 0;
};

PlayTimingC play_timing(SceneC& scene);

// The keys: ' ' pause, '<' '>' a beat back and on, '[' ']' a bar back and on, 'h' to
// tick 0, 'l' loop the layer segment. A seek key's target, kept inside the scene
// (0 .. length - 1); nothing for other keys.
std::optional<std::int32_t> seek_target(char key, std::int32_t now, const PlayTimingC& timing);

// "tick 5120 | bar 2:2 | 2.500 s": bars and beats count from 1.
std::string time_text(std::int32_t ticks, const PlayTimingC& timing);

// The stretch [from, to) of scene time the loop key repeats: the active span of the
// first layer (the one drawn on top) whose segment is active at time.
struct LoopSpanC {
  std::int32_t from = 0;
  std::int32_t to = 0;
  std::uint32_t layer = 0;
};
std::optional<LoopSpanC> layer_span_at(SceneC& scene, std::int32_t time);
