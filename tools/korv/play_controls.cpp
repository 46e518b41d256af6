/*
 * Converts between scene ticks and what the play loop shows or seeks to. The loop takes a
 * PlayTimingC from play_timing and hands it to seek_target and time_text, so it must be taken
 * again after a reload changes the tempo or length. layer_span_at reads the scene directly.
 */
#include "tools/korv/play_controls.h"

#include <algorithm>
#include <cstdio>

#include "animation/keys/time_segment.h"
#include "animation/time/time_base.h"
#include "engine/document/layer.h"
#include "engine/document/scene.h"

PlayTimingC play_timing(SceneC& scene) {
  PlayTimingC timing;
  timing.ticks_per_second =
      clock_ticks_per_second(scene.get_beats_per_minute(), scene.get_beat_subdivision());
  // At least 1, since time_text divides by it.
  timing.ticks_per_beat = std::max(1, kTicksPerSubdivision * scene.get_beat_subdivision());
  timing.length = scene.get_length();
  return timing;
}

std::optional<std::int32_t> seek_target(char key, std::int32_t now, const PlayTimingC& timing) {
  // 64-bit sums keep a step near the int32 limits from overflowing before the clamp.
  const std::int64_t beat = timing.ticks_per_beat;
  const std::int64_t bar = beat * timing.beats_per_bar;
  std::int64_t target = now;
  switch (key) {
    case '<': target -= beat; break;
    case '>': target += beat; break;
    case '[': target -= bar; break;
    case ']': target += bar; break;
    case 'h': target = 0; break;
    default: return std::nullopt;
  }
  // The loop treats a time at the length as the end, so a seek stops one tick short: length 1000
  // gives 999.
  const std::int64_t last = std::max<std::int64_t>(timing.length - 1, 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(target, 0, last));
}

std::string time_text(std::int32_t ticks, const PlayTimingC& timing) {
  // With four beats to a bar, beat index 5 shows as 2:2.
  const std::int64_t beats = std::max<std::int64_t>(ticks, 0) / timing.ticks_per_beat;
  const double seconds = timing.ticks_per_second > 0.0 ? ticks / timing.ticks_per_second : 0.0;
  char text[96];
  std::snprintf(text, sizeof text, "tick %d | bar %lld:%lld | %.3f s", ticks,
                static_cast<long long>(beats / timing.beats_per_bar + 1),
                static_cast<long long>(beats % timing.beats_per_bar + 1), seconds);
  return text;
}

std::optional<LoopSpanC> layer_span_at(SceneC& scene, std::int32_t time) {
  // The lowest index wins where layers overlap.
  for (std::uint32_t index = 0; index < scene.get_layer_count(); ++index) {
    LayerC* layer = scene.get_layer(index);
    TimeSegmentC* segment = layer != nullptr ? layer->get_time_segment() : nullptr;
    if (segment == nullptr) {
      continue;
    }
    // Marks read in pairs, [on, off), with the segment's offset.
    for (std::int32_t mark = 0; mark + 1 < segment->get_key_count(); mark += 2) {
      const std::int32_t from = segment->get_key_time(mark);
      const std::int32_t to = segment->get_key_time(mark + 1);
      // With marks 0, 100, 100, 200, time 100 falls in the second pair.
      if (from <= time && time < to) {
        return LoopSpanC{from, to, index};
      }
    }
  }
  return std::nullopt;
}
