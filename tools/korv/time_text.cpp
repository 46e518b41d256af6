/*
 * Turns the text of a scene time into ticks, or into a one-line message that says why it can't.
 * read_scene_time tries the readings in a fixed order and stops at the first that fits: whole
 * ticks, a label's name, then seconds or beats through read_unit_time at the scene's own tempo. A
 * failed reading leaves ticks as it was, so each attempt can follow the last without a reset. No
 * state is kept between calls.
 */
#include "tools/korv/time_text.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "animation/time/time_base.h"
#include "engine/document/scene.h"
#include "platform/printable_text.h"

namespace {

// The label names a message lists before it says "and N more".
constexpr std::size_t kLabelsNamed = 8;

bool read_whole_ticks(std::string_view text, std::int32_t& ticks, bool& out_of_range) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  const char* end = text.data() + text.size();
  std::int32_t value = 0;
  const auto result = std::from_chars(text.data(), end, value);
  // On overflow from_chars still moves ptr past all the digits, so "3000000000" sets the flag
  // while "3000000000x" does not.
  out_of_range = result.ec == std::errc::result_out_of_range && result.ptr == end;
  if (text.empty() || result.ec != std::errc() || result.ptr != end) {
    return false;
  }
  ticks = value;
  return true;
}

std::string label_list(const SceneC& scene) {
  const auto& labels = scene.get_labels();
  if (labels.empty()) {
    return "the document has no labels";
  }
  std::string list = "the document's labels: ";
  for (std::size_t i = 0; i < labels.size() && i < kLabelsNamed; ++i) {
    list += (i == 0 ? "" : ", ") + korv::printable_text(labels[i].name);
  }
  // Ten labels give eight names and " and 2 more".
  if (labels.size() > kLabelsNamed) {
    list += " and " + std::to_string(labels.size() - kLabelsNamed) + " more";
  }
  return list;
}

}  // namespace

// The beat length is worked out in double, so a large subdivision can't overflow an integer.
TickRateC tick_rate(std::int32_t beats_per_minute, std::int32_t beat_subdivision) {
  return {tempo_ticks_per_second(beats_per_minute, beat_subdivision),
          static_cast<double>(kTicksPerSubdivision) * beat_subdivision};
}

TickRateC tick_rate(SceneC& scene) {
  return tick_rate(scene.get_beats_per_minute(), scene.get_beat_subdivision());
}

TimeReadC read_unit_time(std::string_view text, const TickRateC& rate, std::int32_t& ticks) {
  // At least one character must stand before the unit; this also keeps front() below valid once
  // the unit is cut off.
  if (text.size() < 2) {
    return TimeReadC::not_a_time;
  }
  const char unit = text.back();
  if (unit != 's' && unit != 'b') {
    return TimeReadC::not_a_time;
  }
  text.remove_suffix(1);
  // from_chars takes no '+', which people write for a time after zero.
  if (text.front() == '+') {
    text.remove_prefix(1);
    // from_chars takes a minus itself, so without this test "+-2b" would read as -2 beats.
    if (text.empty() || text.front() == '-' || text.front() == '+') {
      return TimeReadC::not_a_time;
    }
  }
  double number = 0.0;
  const char* end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, number, std::chars_format::general);
  if (result.ptr != end || text.empty()) {
    return TimeReadC::not_a_time;
  }
  if (result.ec == std::errc::result_out_of_range) {
    return TimeReadC::out_of_range;
  }
  // from_chars also reads "inf" and "nan", so "infs" gets this far and is turned away here.
  if (result.ec != std::errc() || !std::isfinite(number)) {
    return TimeReadC::not_a_time;
  }
  const double per_unit = unit == 's' ? rate.ticks_per_second : rate.ticks_per_beat;
  const double whole = std::round(number * per_unit);
  // Checked before the cast, which is undefined for a double outside the int32 range. At 1024
  // ticks a beat "-2b" gives -2048 and passes; "3000000b" gives 3072000000 and does not.
  if (!(whole >= std::numeric_limits<std::int32_t>::min() &&
        whole <= std::numeric_limits<std::int32_t>::max())) {
    return TimeReadC::out_of_range;
  }
  ticks = static_cast<std::int32_t>(whole);
  return TimeReadC::ok;
}

std::string read_scene_time(const std::string& option, const std::string& text, SceneC& scene,
                            std::int32_t& ticks) {
  bool whole_out_of_range = false;
  if (read_whole_ticks(text, ticks, whole_out_of_range)) {
    return {};
  }
  // A label's name wins over a reading as seconds or beats: "4b" may name a label.
  for (const SceneLabelC& label : scene.get_labels()) {
    // The match is exact, case included; of two labels with the same name the first is taken.
    if (label.name == text) {
      ticks = label.time;
      return {};
    }
  }
  const TimeReadC unit = read_unit_time(text, tick_rate(scene), ticks);
  if (unit == TimeReadC::ok) {
    return {};
  }
  const std::string quoted = "'" + korv::printable_text(text) + "'";
  // A bare "3000000000" has no unit, so read_unit_time calls it not_a_time; the flag from the
  // first reading still gets it the range message.
  if (whole_out_of_range || unit == TimeReadC::out_of_range) {
    return option + " " + quoted + " lies outside the ticks a scene time can hold (" +
           std::to_string(std::numeric_limits<std::int32_t>::min()) + " to " +
           std::to_string(std::numeric_limits<std::int32_t>::max()) + ")";
  }
  return option + " takes ticks, seconds (\"12.5s\"), beats (\"32b\") or a label's name, not " +
         quoted + "; " + label_list(scene);
}
