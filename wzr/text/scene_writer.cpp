/*
 * Turns a scene in memory back into scene text and collects what the text cannot carry as short
 * loss messages. write_scene_text makes a SceneWriterC, whose write() puts out the timing, the
 * materials, the lights and then the nodes, through one SceneTextWriterC that holds the text, the
 * depth and the messages noted so far. Before the nodes, TreeOrderC plays through the reader's
 * name lookups to find an order that links up to the same tree. Rotations and key times are
 * searched for values that the reader's own arithmetic turns back into the stored ones.
 */
#include "wzr/text/scene_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include "animation/files/file_handle.h"
#include "animation/keys/controller.h"
#include "animation/keys/key.h"
#include "animation/keys/value_key.h"
#include "animation/params/color_param.h"
#include "animation/params/file_param.h"
#include "animation/params/float_param.h"
#include "animation/params/int_param.h"
#include "animation/time/time_base.h"
#include "wzr/attributes/attribute_builder.h"
#include "wzr/effect/player_time.h"
#include "wzr/scene/camera_item.h"
#include "wzr/scene/scene_item.h"
#include "wzr/scene/scene_tree.h"
#include "wzr/scene/wzr_scene.h"
#include "wzr/text/line_scan.h"
#include "wzr/text/scene_file.h"
#include "wzr/text/scene_text.h"

namespace {

// What the reader makes of a rotation key's angle past a full turn (see
// RotationTrackC::prepare): the turns are split off the written angle.
constexpr double kKeyTurn = 6.2831853072;
// Times an angle and rounded down, this gives its whole turns: 7.0 gives 1.114 and so 1 turn,
// -5.28 gives -0.84 and so -1.
constexpr double kInverseTwoPi = 0.15915494309137826;

// The text of one scene, built line by line.
class SceneTextWriterC {
 public:
  // The time base is held by reference and must outlive the writer. losses may be null; lose()
  // then drops its messages.
  SceneTextWriterC(TimeBaseC& time_base, SceneWriteLossesC* losses)
      : time_base_(time_base), losses_(losses) {}

  // Moves the text out, so it can be taken once. The last line must have been ended before, which
  // close() does.
  std::string take() { return std::move(out_); }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

  // Opens a line at the current depth with its keyword.
  SceneTextWriterC& line(std::string_view keyword) {
    // Lines are ended lazily: a caller chains its values after the keyword, and the next line(),
    // open() or close() adds the line end.
    end_line();
    // Taken after the previous line's end and before the tabs, so the length check in end_line()
    // counts the indentation too.
    line_start_ = out_.size();
    out_.append(static_cast<std::size_t>(depth_), '\t');
    out_.append(keyword);
    open_line_ = true;
    return *this;
  }
  // to_chars without a precision gives the shortest text that reads back to the same float,
  // whatever the locale: 0.1f becomes "0.1", not "0.100000001". That text is far shorter than 32
  // characters, so the result's error code needs no check.
  SceneTextWriterC& number(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.push_back(' ');
    out_.append(buffer, result.ptr);
    return *this;
  }
  // The longest value, -2147483648, takes 11 characters, so 16 are enough.
  SceneTextWriterC& number(std::int32_t value) {
    char buffer[16];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.push_back(' ');
    out_.append(buffer, result.ptr);
    return *this;
  }
  // Unquoted text goes out as it is, after one blank; nothing in it is replaced.
  SceneTextWriterC& word(std::string_view text) {
    out_.push_back(' ');
    out_.append(text);
    return *this;
  }
  SceneTextWriterC& vector(const Vector3C& v) { return number(v.x).number(v.y).number(v.z); }
  // Alpha is not written; callers for which it matters compare it first and note the loss.
  SceneTextWriterC& rgb(const ColorC& c) { return number(c.r).number(c.g).number(c.b); }
  // A name in double quotes; what a quoted text cannot hold is replaced and noted.
  SceneTextWriterC& quoted(std::string_view text) {
    out_.append(" \"");
    // The cut comes before the replacing, and a replacement is one character for one, so the limit
    // still holds afterwards.
    if (text.size() > kMaxQuotedLength) {
      lose("names longer than " + std::to_string(kMaxQuotedLength) + " characters are cut");
      text = text.substr(0, kMaxQuotedLength);
    }
    for (const char c : text) {
      // A quote would end the name early, and a line end or NUL would end the line for the reader.
      // The name a"b is written as a_b.
      if (c == '"' || c == '\r' || c == '\n' || c == '\0') {
        lose("double quotes, line ends and NULs in names become '_'");
        out_.push_back('_');
      } else {
        out_.push_back(c);
      }
    }
    out_.push_back('"');
    return *this;
  }
  // Ends the current line with "{" and writes the lines after it one level deeper.
  void open() {
    // The brace goes on the keyword's own line and counts towards that line's length.
    out_.append(" {");
    end_line();
    ++depth_;
  }
  void close() {
    end_line();
    // The depth drops before the brace is written, so "}" stands under the keyword that opened the
    // block. Each open() needs one close(), or the depth of what follows is wrong.
    --depth_;
    line("}");
    end_line();
  }
  void end_line() {
    // Without an open line there is nothing to end, so repeated calls leave no empty lines behind.
    if (!open_line_) {
      return;
    }
    // SceneTextC::next_line cuts a run of more than 1000 characters, and the rest would be read as
    // a line of its own. Exactly 1000 still fits. The line is written in full either way; only the
    // loss is noted.
    if (out_.size() - line_start_ > SceneTextC::kMaxLineLength) {
      lose("a line longer than " + std::to_string(SceneTextC::kMaxLineLength) +
           " characters (a morph key of many targets, many value names) cannot be read back");
    }
    out_.push_back('\n');
    open_line_ = false;
  }

  void lose(const std::string& what) {
    // Each message is passed on once however many keys or nodes cause it. Without a losses list
    // the set is not filled either.
    if (losses_ != nullptr && noted_.insert(what).second) {
      losses_->push_back(what);
    }
  }

  TimeBaseC& time_base() { return time_base_; }

 private:
  std::string out_;
  std::size_t line_start_ = 0;
  int depth_ = 0;
  bool open_line_ = false;
  TimeBaseC& time_base_;
  SceneWriteLossesC* losses_;
  // The messages already passed on, for the whole scene.
  std::set<std::string> noted_;
};

// The float steps floats away from start: 0, +1, -1, +2, -2 ... for step 0, 1, 2, 3, 4.
float stepped(float start, int step) {
  // Odd steps go up and even ones down, by (step + 1) / 2 floats: step 3 goes two floats up, step
  // 4 two floats down.
  const float toward = step % 2 == 1 ? std::numeric_limits<float>::infinity()
                                     : -std::numeric_limits<float>::infinity();
  float value = start;
  for (int i = 0; i < (step + 1) / 2; ++i) {
    value = std::nextafter(value, toward);
  }
  return value;
}

// The axis component that, times s, gives target; false when none near target / s does.
bool exact_component(float target, float s, float& out) {
  if (s == 0.0f || target == 0.0f) {
    // A zero part is a zero of the same sign (times any s); without a sine no other
    // part can be made.
    out = std::copysign(0.0f, target);
    return s == 0.0f ? target == 0.0f : true;
  }
  // The quotient is rounded, and so is its product with s, so direct * s can miss target by a
  // float. Steps 0 to 16 try the quotient and its 8 neighbours on either side.
  const float direct = target / s;
  for (int step = 0; step < 17; ++step) {
    const float value = stepped(direct, step);
    if (value * s == target) {
      out = value;
      return true;
    }
  }
  // The caller gets the plain quotient even on failure, since it may have to use the part as the
  // closest one there is.
  out = direct;
  return false;
}

// An angle and axis that the reader's QuatC::from_axis_angle turns into q bit for bit
// (it does not normalise the axis): angles a few floats around the direct answer are
// tried, as several give the same cosine but not the same sine. The direct answer when
// none fits.
void exact_axis_angle(const QuatC& q, Vector3C& axis, float& angle) {
  // The angle comes from w, the cosine of half of it. The clamp is for a w rounded to just above
  // 1, where acos would give NaN.
  const float direct = 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
  bool have_fallback = false;
  // Steps 0 to 128 cover the direct angle and 64 floats on either side of it.
  for (int step = 0; step < 129; ++step) {
    const float candidate = stepped(direct, step);
    // The axis cannot correct w, so an angle whose half cosine is not exactly w is of no use.
    if (std::cos(candidate * 0.5f) != q.w) {
      continue;
    }
    const float s = std::sin(candidate * 0.5f);
    Vector3C found;
    // The single & is on purpose: && would stop at the first part that fails and leave the later
    // ones unset, while found may still be kept as the fallback.
    const bool exact = exact_component(q.x, s, found.x) & exact_component(q.y, s, found.y) &
                       exact_component(q.z, s, found.z);
    // With a sine of 0 the axis drops out of the product, so 1 serves as well as 0: the quaternion
    // (0, 0, 0, 1) is written as axis 0 0 1 with angle 0. A z of -0 is left alone, because 1 * 0
    // would lose its sign.
    if (s == 0.0f && found.z == 0.0f && !std::signbit(found.z)) {
      found.z = 1.0f;  // no turn: about z reads better than about nothing
    }
    // The first angle with the right cosine is kept in case no exact one follows; an exact one
    // replaces it and ends the search.
    if (exact || !have_fallback) {
      axis = found;
      angle = candidate;
      have_fallback = true;
    }
    if (exact) {
      return;
    }
  }
  // No angle tried gave w exactly, so the direct angle is used with the nearest axis parts. Their
  // results are not looked at, since w already differs.
  if (!have_fallback) {
    angle = direct;
    const float s = std::sin(direct * 0.5f);
    exact_component(q.x, s, axis.x);
    exact_component(q.y, s, axis.y);
    exact_component(q.z, s, axis.z);
  }
}

// The angle to write for a rotation key whose reader split off turns whole turns: the
// float the reader reduces to angle again, when one near the sum does.
float angle_with_turns(SceneTextWriterC& w, float angle, std::int32_t turns) {
  // An angle without turns is written untouched, which keeps it exact without a search.
  if (turns == 0) {
    return angle;
  }
  // The sum is made in double and rounded to float once. Angle 1.0 with 2 turns gives 1 + 12.566 =
  // 13.566.
  const float direct = static_cast<float>(angle + turns * kKeyTurn);
  // Distance 0 tries the sum itself, then up to 8 floats upwards and downwards, the nearest first.
  for (int distance = 0; distance <= 8; ++distance) {
    for (const float toward : {std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity()}) {
      float candidate = direct;
      for (int i = 0; i < distance; ++i) {
        candidate = std::nextafter(candidate, toward);
      }
      const double split = std::floor(candidate * kInverseTwoPi);
      // Both halves of the split must come back: 13.566 * 0.159 rounds down to 2, and 13.566 -
      // 12.566 is 1 again. For turns of -1 and angle 1 the sum is -5.283, which rounds down to -1
      // turn and leaves 1.
      if (split == turns && static_cast<float>(candidate - turns * kKeyTurn) == angle) {
        return candidate;
      }
    }
  }
  // The rest is then off by a little, as the nearest float to the sum is written.
  w.lose("rotation keys of whole turns whose rest no written angle gives back exactly");
  return direct;
}

// The index of the key to write in short form so that the reader makes the track
// linear: one without an ease out (what the short form leaves out) when there is one.
template <typename Track>
std::int32_t short_key_index(const Track& track) {
  // -1 matches no key index, so all keys of such a track are written in the long form.
  if (track.get_interpolation() != TRACK_LINEAR) {
    return -1;
  }
  for (std::int32_t i = 0; i < track.get_key_count(); ++i) {
    // A key whose ease out is 0 loses nothing when that number is left out, so the first such key
    // is taken.
    if (track.get_key(i)->ease_out == 0.0f) {
      return i;
    }
  }
  // Reached when all keys ease out and also when there are no keys; the index is then 0 without a
  // key behind it, which note_track_losses must test for before it asks for the key.
  return 0;
}

// The order of the numbers is fixed, as the line has no words to tell them apart. Four numbers
// make the short form and five the long one.
template <typename Key>
void write_tcb(SceneTextWriterC& w, const Key& key, bool with_ease_out) {
  w.number(key.tension).number(key.continuity).number(key.bias).number(key.ease_in);
  if (with_ease_out) {
    w.number(key.ease_out);
  }
}

// The blocks have no word for what happens outside the keys, so a behaviour other than holding, at
// either end, is only noted.
template <typename Track>
void note_loop_losses(SceneTextWriterC& w, const Track& track) {
  if (track.get_before() != TRACK_HOLD || track.get_after() != TRACK_HOLD) {
    w.lose("tracks that loop before or after their keys hold their end keys instead");
  }
}

// short_key must come from short_key_index for the same track. The test for no keys has to stay
// first, because the second branch fetches the key at short_key.
template <typename Track>
void note_track_losses(SceneTextWriterC& w, const Track& track, std::int32_t short_key) {
  note_loop_losses(w, track);
  if (short_key >= 0 && track.get_key_count() == 0) {
    w.lose("linear tracks without keys become TCB tracks");
  } else if (short_key >= 0 && track.get_key(short_key)->ease_out != 0.0f) {
    w.lose("one key of each linear track whose every key eases out loses its ease out");
  }
}

// A track of positions or colours: block keyword, then one key line each.
void write_point3_track(SceneTextWriterC& w, std::string_view block, std::string_view key_word,
                        const Point3TrackC& track) {
  const std::int32_t short_key = short_key_index(track);
  note_track_losses(w, track, short_key);
  w.line(block).open();
  for (std::int32_t i = 0; i < track.get_key_count(); ++i) {
    const Point3KeyC& key = *track.get_key(i);
    w.line(key_word).number(key.time).vector(key.value);
    // At most one key per track takes the short form. In a linear track with ease outs 0.5, 0 and
    // 0, key 1 is written with four numbers and keys 0 and 2 with five.
    write_tcb(w, key, i != short_key);
  }
  w.close();
}

// The caller chooses the block word, since the same key lines serve a material's opacity and a
// camera's roll.
void write_float_track(SceneTextWriterC& w, std::string_view block, const FloatTrackC& track) {
  const std::int32_t short_key = short_key_index(track);
  note_track_losses(w, track, short_key);
  w.line(block).open();
  for (std::int32_t i = 0; i < track.get_key_count(); ++i) {
    const FloatKeyC& key = *track.get_key(i);
    w.line("*CONTROL_TCB_FLOAT_KEY").number(key.time).number(key.value);
    write_tcb(w, key, i != short_key);
  }
  w.close();
}

// The first key is written with its bare angle, so its turns never reach the text; scale axes
// share this check.
void note_first_turns(SceneTextWriterC& w, const RotationTrackC& track) {
  if (track.get_key_count() > 0 && track.get_key(0)->turns != 0) {
    w.lose("the whole turns of a rotation track's first key");
  }
}

// Keys after the first carry their turns inside the angle: a key of angle 1 with 1 turn goes out
// as about 7.283.
void write_rotation_track(SceneTextWriterC& w, const RotationTrackC& track) {
  const std::int32_t short_key = short_key_index(track);
  note_track_losses(w, track, short_key);
  note_first_turns(w, track);
  w.line("*CONTROL_ROT_TCB").open();
  for (std::int32_t i = 0; i < track.get_key_count(); ++i) {
    const RotationKeyC& key = *track.get_key(i);
    w.line("*CONTROL_TCB_ROT_KEY").number(key.time).vector(key.axis);
    w.number(i == 0 ? key.angle : angle_with_turns(w, key.angle, key.turns));
    write_tcb(w, key, i != short_key);
  }
  w.close();
}

// Scale keys carry the scale and its axis in one line, with the scale key's TCB numbers.
void write_scale_tracks(SceneTextWriterC& w, const Point3TrackC& scale,
                        const RotationTrackC* axis) {
  // One line has a single time and a single set of TCB numbers for the scale and its axis, so the
  // two tracks must agree in key count, interpolation and in all of these for each key. The null
  // test comes first, as the rest reads the axis track.
  bool matched = axis != nullptr && axis->get_key_count() == scale.get_key_count() &&
                 axis->get_interpolation() == scale.get_interpolation();
  for (std::int32_t i = 0; matched && i < scale.get_key_count(); ++i) {
    const Point3KeyC& a = *scale.get_key(i);
    const RotationKeyC& b = *axis->get_key(i);
    matched = a.time == b.time && a.tension == b.tension && a.continuity == b.continuity &&
              a.bias == b.bias && a.ease_in == b.ease_in && a.ease_out == b.ease_out;
  }
  if (!matched) {
    w.lose("scale-axis tracks whose keys do not pair with the scale keys");
  }
  if (axis != nullptr) {
    note_first_turns(w, *axis);
  }
  const std::int32_t short_key = short_key_index(scale);
  note_track_losses(w, scale, short_key);
  w.line("*CONTROL_SCALE_TCB").open();
  for (std::int32_t i = 0; i < scale.get_key_count(); ++i) {
    const Point3KeyC& key = *scale.get_key(i);
    w.line("*CONTROL_TCB_SCALE_KEY").number(key.time).vector(key.value);
    // The pairing holds for the whole track or not at all: one key that differs takes the axis
    // from all of them.
    const RotationKeyC* axis_key = matched ? axis->get_key(i) : nullptr;
    if (axis_key != nullptr) {
      w.vector(axis_key->axis);
      w.number(i == 0 ? axis_key->angle : angle_with_turns(w, axis_key->angle, axis_key->turns));
    } else {
      // A zero axis and angle fill the four places, so the TCB numbers after them stay where the
      // reader looks for them.
      w.vector(Vector3C(0.0f, 0.0f, 0.0f)).number(0.0f);
    }
    // The numbers come from the scale key alone; for a paired axis key they are equal by the check
    // above.
    write_tcb(w, key, i != short_key);
  }
  w.close();
}

// The scene tick of a custom attribute key at a document tick: the one whose whole
// frames the reader converts back to ticks (see attribute_key_ticks).
std::int32_t attribute_scene_time(SceneTextWriterC& w, std::int32_t ticks,
                                  const SceneTimingC& timing) {
  // Any frame times 0 ticks is 0, so there is no time to search for.
  if (timing.ticks_per_frame == 0) {
    return 0;
  }
  const double frames = w.time_base().from_ticks(ticks, timing.frame_speed);
  // llround has no defined result for an infinity or NaN, so such a frame count is taken as 0.
  const auto near = static_cast<std::int64_t>(std::llround(std::isfinite(frames) ? frames : 0.0));
  std::int64_t chosen = near;
  // Rounding in the conversion can put the right frame one or two beside the nearest one, so those
  // are tried as well, the nearest first.
  for (std::int64_t f : {near, near - 1, near + 1, near - 2, near + 2}) {
    // Worked out in 64 bits, so that a product beyond 32 bits is seen and passed over rather than
    // wrapped. With first frame 5 and 160 ticks per frame, frame 10 gives (10 + 5) * 160 = 2400.
    const std::int64_t scene_time = (f + timing.first_frame) * timing.ticks_per_frame;
    if (scene_time < std::numeric_limits<std::int32_t>::min() ||
        scene_time > std::numeric_limits<std::int32_t>::max()) {
      continue;
    }
    // The reader's own conversion decides, so an accepted time is known to come back as the same
    // tick.
    if (attribute_key_ticks(static_cast<std::int32_t>(scene_time), timing, w.time_base()) == ticks) {
      chosen = f;
      break;
    }
  }
  // chosen is still the nearest frame when none fitted, so the conditions are tested once more to
  // tell that case from a match. The time is then clamped to 32 bits and the loss noted.
  const std::int64_t scene_time = (chosen + timing.first_frame) * timing.ticks_per_frame;
  if (scene_time < std::numeric_limits<std::int32_t>::min() ||
      scene_time > std::numeric_limits<std::int32_t>::max() ||
      attribute_key_ticks(static_cast<std::int32_t>(scene_time), timing, w.time_base()) != ticks) {
    w.lose("custom attribute keys at times the scene's frames cannot give");
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        scene_time, std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max()));
  }
  return static_cast<std::int32_t>(scene_time);
}

// The parameter's stored value, not its keys' value.
template <typename Param, typename Value>
void static_value(Param& parameter, Value& value) {
  // get_val would answer from the keys while the parameter counts as animated, so the flag is
  // taken off for the call. This changes the parameter for a moment, even when the scene is being
  // written as const; nothing else should use it meanwhile.
  const bool animated = parameter.is_animated();
  parameter.remove_flags(PARAM_FLAG_ANIMATED);
  // The integer parameter takes a pointer for the result and the others a reference; if constexpr
  // compiles only the call that exists for the type.
  if constexpr (std::is_pointer_v<decltype(&value)> && std::is_same_v<Param, IntParamC>) {
    parameter.get_val(0, &value);
  } else {
    parameter.get_val(0, value);
  }
  // Put back only where it was set, or a plain parameter would count as animated afterwards.
  if (animated) {
    parameter.add_flags(PARAM_FLAG_ANIMATED);
  }
}

// The scene has no separate bool type, so one is known by its shape: labels "false" at 0 and
// "true" at 1 and nothing else. Labels "off" and "on" fail the test, and the value goes out as
// TYPE_INT with its names. The label count is tested before the labels are read.
bool is_bool_parameter(IntParamC& parameter) {
  return parameter.get_style() == PARAM_STYLE_LABELS && parameter.get_min() == 0 &&
         parameter.get_max() == 1 && parameter.get_label_count() == 2 &&
         parameter.get_label_value(0) == 0 && std::string_view(parameter.get_label_name(0)) == "false" &&
         parameter.get_label_value(1) == 1 && std::string_view(parameter.get_label_name(1)) == "true";
}

// Writes into the attribute's block, so it must be called between that block's open() and close().
// A parameter without animation or controller adds no lines.
void write_attribute_keys(SceneTextWriterC& w, ParameterBaseC& parameter, bool colour,
                          const SceneTimingC& timing) {
  ControllerC* controller = parameter.get_controller();
  if (!parameter.is_animated() || controller == nullptr) {
    return;
  }
  const i32 count = controller->get_key_count();
  // One key without the linear flag makes the whole block TCB, and so does a controller without
  // keys.
  bool linear = count > 0;
  for (i32 i = 0; i < count; ++i) {
    linear = linear && (controller->get_key(i)->get_flags() & KEY_LINEAR) != 0;
  }
  // Colour keys have no place for TCB numbers here, so their block is linear whatever the flags of
  // the keys say.
  if (colour) {
    w.line("*CONTROL_COLOR_LINEAR").open();
  } else {
    w.line(linear ? "*CONTROL_FLOAT_LINEAR" : "*CONTROL_FLOAT_TCB").open();
  }
  for (i32 i = 0; i < count; ++i) {
    auto* key = static_cast<ValueKeyC*>(controller->get_key(i));
    // Sized for the largest number of channels a key can have, as get_value fills in as many as
    // the key has.
    float value[ValueKeyC::MAX_CHANNELS] = {};
    key->get_value(value);
    const std::int32_t time = attribute_scene_time(w, key->get_time(), timing);
    if (colour) {
      w.line("*CONTROL_COLOR_KEY").number(time).number(value[0]).number(value[1]).number(value[2]);
    } else {
      w.line("*CONTROL_TCB_FLOAT_KEY").number(time).number(value[0]);
      // All five numbers are written, in linear blocks too; unlike in the scene's own tracks, the
      // block word alone tells linear from TCB.
      w.number(key->get_tension()).number(key->get_continuity()).number(key->get_bias());
      w.number(key->get_ease_in()).number(key->get_ease_out());
    }
  }
  w.close();
}

// An object without attributes gets no block at all. Although object is const, its parameters are
// reached through a plain pointer, and static_value changes their flags for a moment.
void write_custom_attributes(SceneTextWriterC& w, const SceneObjectC& object,
                             const SceneTimingC& timing) {
  CAGizmoC* gizmo = object.get_custom_attributes();
  if (gizmo == nullptr || gizmo->get_parameter_count() == 0) {
    return;
  }
  w.line("*CUSTOM_ATTRIBUTES").open();
  for (i32 i = 0; i < gizmo->get_parameter_count(); ++i) {
    ParameterBaseC* parameter = gizmo->get_parameter(i);
    if (parameter == nullptr) {
      continue;
    }
    const std::string_view name = parameter->get_name() != nullptr ? parameter->get_name() : "";
    // Only the loss is noted at this point; quoted() applies its own limit to the text.
    if (name.size() > kAttributeNameLength) {
      w.lose("custom attribute names longer than " + std::to_string(kAttributeNameLength) +
             " characters are cut");
    }
    switch (parameter->get_type()) {
      case PARAM_TYPE_FLOAT: {
        auto& typed = static_cast<FloatParamC&>(*parameter);
        float value = 0.0f;
        static_value(typed, value);
        w.line("*CA_NAME").quoted(name).open();
        w.line("*CA_TYPE").quoted("TYPE_FLOAT");
        w.line("*CA_VALUE").number(value);
        write_attribute_keys(w, typed, false, timing);
        w.close();
        break;
      }
      case PARAM_TYPE_INT: {
        auto& typed = static_cast<IntParamC&>(*parameter);
        i32 value = 0;
        static_value(typed, value);
        const bool boolean = is_bool_parameter(typed);
        const bool named = !boolean && typed.get_style() == PARAM_STYLE_LABELS;
        // The value passes through a float, which holds every whole number only up to 2^24:
        // 16777217 becomes 16777216 and is noted, while 16777218 is exact and passes.
        if (static_cast<i32>(static_cast<float>(value)) != value) {
          w.lose("whole-number custom attributes beyond 2^24 are rounded");
        }
        w.line("*CA_NAME").quoted(name).open();
        w.line("*CA_TYPE").quoted(boolean ? "TYPE_BOOL" : "TYPE_INT");
        w.line("*CA_VALUE").number(static_cast<float>(value));
        if (named) {
          // Gives a line such as *CA_VALUE_NAMES ( "low" , "high" ). The names stand on one line,
          // so many long ones can pass the limit tested in end_line().
          w.line("*CA_VALUE_NAMES").word("(");
          for (i32 label = 0; label < typed.get_label_count(); ++label) {
            if (label > 0) {
              w.word(",");
            }
            const char* text = typed.get_label_name(label);
            const std::string_view label_text = text != nullptr ? text : "";
            // These characters separate the list itself, so a name holding one would be split or
            // end the list early. It is still written as it is.
            if (label_text.find_first_of(",()") != std::string_view::npos) {
              w.lose("value names with commas or parentheses cannot be written as they are");
            }
            w.quoted(label_text);
          }
          w.word(")");
        }
        write_attribute_keys(w, typed, false, timing);
        w.close();
        break;
      }
      case PARAM_TYPE_COLOR: {
        auto& typed = static_cast<ColorParamC&>(*parameter);
        ColorC value;
        static_value(typed, value);
        w.line("*CA_NAME").quoted(name).open();
        w.line("*CA_TYPE").quoted("TYPE_COLOR");
        w.line("*CA_COLOR_VALUE").rgb(value);
        write_attribute_keys(w, typed, true, timing);
        w.close();
        break;
      }
      case PARAM_TYPE_FILE: {
        auto& typed = static_cast<FileParamC&>(*parameter);
        // The file at time 0 is the one written. Without a handle or a name the path is an empty
        // pair of quotes, which keeps the attribute and its type in the text.
        FileHandleC* file = typed.get_file(0);
        w.line("*CA_NAME").quoted(name).open();
        w.line("*CA_TYPE").quoted("TYPE_TEXMAP");
        w.line("*MAP_DIFFUSE").open();
        w.line("*BITMAP").quoted(file != nullptr && file->get_name() != nullptr ? file->get_name() : "");
        w.close();
        w.close();
        break;
      }
      // The attribute is left out whole, name included, and the others go on.
      default:
        w.lose("custom attributes of types a scene file has no word for");
        break;
    }
  }
  w.close();
}

// The reader's order of the tree: each node where the reader finds its parent by name,
// camera items in camera order, meshes first used in mesh order.
class TreeOrderC {
 public:
  // Only a reference to the scene is kept. find() fills in what mesh_owner() answers from, so it
  // has to run first.
  TreeOrderC(const WzrSceneC& scene) : scene_(scene) {}

  // The nodes in an order that reads back to the same tree, with each node's parent in
  // it; ok false when no order was found (the nodes then come in pre-order).
  std::vector<const SceneObjectC*> find(bool& ok) {
    std::vector<const SceneObjectC*> preorder;
    for_each_node(scene_.roots, [&](const SceneObjectC* node) { preorder.push_back(node); });
    for (const SceneObjectC* node : preorder) {
      // The right side is evaluated first, so the ranks run 0, 1, 2 ... in pre-order; the search
      // uses them to choose between nodes.
      rank_[node] = rank_.size();
    }
    record_parents(scene_.roots, nullptr);
    collect_used_meshes(preorder);
    // An attempt starts from an empty shadow tree, since place() leaves its marks in the state
    // shared with fits().
    reset();
    ok = true;
    // Pre-order is tried first because it keeps the scene's own order. The nodes are placed in the
    // shadow one after the other, and the first that would end up elsewhere sends the whole scene
    // to the search.
    for (const SceneObjectC* node : preorder) {
      if (!fits(node)) {
        ok = false;
        break;
      }
      place(node);
    }
    if (ok) {
      return preorder;
    }
    return find_by_search(preorder, ok);
  }

  // The node of the same mesh to refer to by name when its mesh was written before, or
  // null when it comes with its own mesh (or has none).
  const SceneObjectC* mesh_owner(const SceneObjectC* node) const {
    // Only nodes that place() found to be later users of a mesh have an entry here.
    const auto found = mesh_reference_.find(node);
    return found == mesh_reference_.end() ? nullptr : found->second;
  }

 private:
  // The parents come from the tree itself, not from the names, as they are what the name lookups
  // are compared with. Root nodes get null.
  void record_parents(const SceneObjectList& list, const SceneObjectC* parent) {
    for (const auto& node : list) {
      parent_[node.get()] = parent;
      record_parents(node->get_children(), node.get());
    }
  }

  // The set sorts the indexes and drops repeats: items with meshes 3, 1 and 3 give the list 1, 3.
  // An index of 0 means no mesh and is left out.
  void collect_used_meshes(const std::vector<const SceneObjectC*>& nodes) {
    std::set<std::int32_t> used;
    for (const SceneObjectC* node : nodes) {
      if (node->get_type() == SCENE_TYPE_ITEM) {
        const std::int32_t mesh = static_cast<const SceneItemC*>(node)->get_mesh_index();
        if (mesh > 0) {
          used.insert(mesh);
        }
      }
    }
    used_meshes_.assign(used.begin(), used.end());
  }

  // Clears what place() changes and nothing else; ranks, parents and used meshes hold for both
  // attempts. The two maps point into the shadow tree and must be emptied along with it.
  void reset() {
    shadow_roots_.clear();
    shadow_index_ = SceneTreeIndexC();
    shadow_of_.clear();
    real_of_.clear();
    next_camera_ = 0;
    next_mesh_ = 0;
    meshes_written_.clear();
    mesh_reference_.clear();
  }

  std::int32_t mesh_of(const SceneObjectC* node) const {
    return node->get_type() == SCENE_TYPE_ITEM
               ? static_cast<const SceneItemC*>(node)->get_mesh_index()
               : 0;
  }

  // A written node the reader finds by name and that carries mesh.
  const SceneObjectC* reference_for(std::int32_t mesh) const {
    const auto written = meshes_written_.find(mesh);
    if (written == meshes_written_.end()) {
      return nullptr;
    }
    // A name may lead the reader to another node than the one meant. With two nodes named "box",
    // one of mesh 2 and one of mesh 3, the lookup can only find one of them, so what it finds must
    // itself carry the mesh.
    for (const SceneObjectC* candidate : written->second) {
      const SceneObjectC* found = real(shadow_index_.find_by_name(candidate->get_name()));
      if (found != nullptr && mesh_of(found) == mesh && found->get_type() == SCENE_TYPE_ITEM) {
        return found;
      }
    }
    return nullptr;
  }

  // A lookup that found nothing passes null through here; null is never a key of the map, so the
  // answer is null again.
  const SceneObjectC* real(const SceneObjectC* shadow) const {
    const auto found = real_of_.find(shadow);
    return found == real_of_.end() ? nullptr : found->second;
  }

  // Whether the reader, having read the nodes placed so far, puts node where it is.
  bool fits(const SceneObjectC* node) const {
    const SceneObjectC* parent = parent_.at(node);
    const std::string& parent_name = node->get_parent_name();
    // An empty parent name and one that is not found both give null, which stands for the root
    // list, so such a node fits only if it is a root.
    const SceneObjectC* found =
        parent_name.empty() ? nullptr : real(shadow_index_.find_by_name(parent_name));
    if (found != parent) {
      return false;
    }
    // Camera numbers follow the order of the camera nodes in the text, so only the camera whose
    // turn it is can come next.
    if (node->get_type() == SCENE_TYPE_CAMERA_ITEM &&
        static_cast<const CameraItemC*>(node)->get_camera_index() != next_camera_) {
      return false;
    }
    const std::int32_t mesh = mesh_of(node);
    if (mesh > 0) {
      // A mesh is either the next one to be written for the first time or must be reachable by
      // name through a node already placed. With used meshes 1 and 3, an item of mesh 3 has to
      // wait until mesh 1 has been placed.
      const bool is_next = next_mesh_ < used_meshes_.size() && used_meshes_[next_mesh_] == mesh;
      if (!is_next && reference_for(mesh) == nullptr) {
        return false;
      }
    }
    return true;
  }

  void place(const SceneObjectC* node) {
    const std::int32_t mesh = mesh_of(node);
    if (mesh > 0) {
      if (next_mesh_ < used_meshes_.size() && used_meshes_[next_mesh_] == mesh) {
        ++next_mesh_;
      } else {
        // Looked up before the node is entered below, so a node cannot refer to itself. In the
        // fallback of the search this may be null, and the item then brings its own mesh.
        mesh_reference_[node] = reference_for(mesh);
      }
      meshes_written_[mesh].push_back(node);
    }
    if (node->get_type() == SCENE_TYPE_CAMERA_ITEM) {
      ++next_camera_;
    }
    // The shadow stands for nodes of all types: only its name and its place in the tree count for
    // the lookups.
    auto shadow = std::make_unique<CameraItemC>();
    shadow->set_name(node->get_name());
    SceneObjectC* const shadow_node = shadow.get();
    const SceneObjectC* parent = parent_.at(node);
    // at() throws for a parent that is not placed yet, so a node must come after its parent;
    // pre-order and the search both see to that.
    SceneObjectC* shadow_parent = parent != nullptr ? shadow_of_.at(parent) : nullptr;
    shadow_index_.place(shadow_roots_, std::move(shadow), shadow_parent);
    shadow_of_[node] = shadow_node;
    real_of_[shadow_node] = node;
  }

  // Places, again and again, the first node in pre-order among those whose parent is
  // placed and whose earlier siblings are, that the reader would put where it is.
  std::vector<const SceneObjectC*> find_by_search(const std::vector<const SceneObjectC*>& preorder,
                                                  bool& ok) {
    reset();
    std::vector<const SceneObjectC*> order;
    // The next unplaced child of each placed node (and of the root list).
    std::vector<std::pair<const SceneObjectList*, std::size_t>> frontier{{&scene_.roots, 0}};
    ok = true;
    // A list that is used up stays in the frontier and gives null, so the indexes of the others do
    // not shift.
    auto candidate_at = [&](std::size_t i) -> const SceneObjectC* {
      const auto& [list, next] = frontier[i];
      return next < list->size() ? (*list)[next].get() : nullptr;
    };
    // Each pass places exactly one node, so the loop ends. Only the next unplaced child of a list
    // can be chosen, which keeps siblings in their order.
    while (order.size() < preorder.size()) {
      // Among the nodes the reader would place right, one whose name no other such
      // node's parent name is comes first: placing it could take that node's parent.
      std::unordered_map<std::string_view, int> awaited;
      for (std::size_t i = 0; i < frontier.size(); ++i) {
        const SceneObjectC* candidate = candidate_at(i);
        if (candidate != nullptr && fits(candidate)) {
          ++awaited[candidate->get_parent_name()];
        }
      }
      // The frontier's size is no valid index and stands for "none found yet" in all three.
      std::size_t best = frontier.size();
      std::size_t best_blocking = frontier.size();
      std::size_t fallback = frontier.size();
      // The smaller pre-order rank wins, which keeps the result close to the scene's own order.
      auto earlier = [&](const SceneObjectC* candidate, std::size_t than) {
        return than == frontier.size() || rank_.at(candidate) < rank_.at(candidate_at(than));
      };
      for (std::size_t i = 0; i < frontier.size(); ++i) {
        const SceneObjectC* candidate = candidate_at(i);
        if (candidate == nullptr) {
          continue;
        }
        // Remembered before the fit is tested, so that there is a node to go on with even when
        // none fits.
        if (earlier(candidate, fallback)) {
          fallback = i;
        }
        if (!fits(candidate)) {
          continue;
        }
        // Say a second "box" and a "lid" whose parent name is "box" are both ready: if "box" went
        // first, "lid" could be hung under the wrong one. So "lid" goes first, and "box" is kept
        // as the second choice.
        const bool blocking = awaited.count(candidate->get_name()) != 0;
        std::size_t& slot = blocking ? best_blocking : best;
        if (earlier(candidate, slot)) {
          slot = i;
        }
      }
      if (best == frontier.size()) {
        best = best_blocking;
      }
      if (best == frontier.size()) {
        // The search goes on after a failure, so the text still has all nodes, though some may be
        // linked otherwise when read.
        ok = false;
        best = fallback;
      }
      auto& [list, next] = frontier[best];
      const SceneObjectC* node = (*list)[next].get();
      // Must come before the frontier grows below: list and next refer to an element of it, and
      // emplace_back may move the elements.
      ++next;
      place(node);
      order.push_back(node);
      if (!node->get_children().empty()) {
        frontier.emplace_back(&node->get_children(), 0);
      }
    }
    return order;
  }

  const WzrSceneC& scene_;
  std::unordered_map<const SceneObjectC*, std::size_t> rank_;
  std::unordered_map<const SceneObjectC*, const SceneObjectC*> parent_;
  std::vector<std::int32_t> used_meshes_;
  // The tree the reader would have after the nodes placed so far, used to ask its index what a
  // name leads to.
  SceneObjectList shadow_roots_;
  SceneTreeIndexC shadow_index_;
  std::unordered_map<const SceneObjectC*, SceneObjectC*> shadow_of_;
  std::unordered_map<const SceneObjectC*, const SceneObjectC*> real_of_;
  std::int32_t next_camera_ = 0;
  // A position in used_meshes_, not a mesh index: with used meshes 1 and 3, the value 1 stands for
  // mesh 3.
  std::size_t next_mesh_ = 0;
  // The nodes placed so far by mesh index, in the order they were placed.
  std::unordered_map<std::int32_t, std::vector<const SceneObjectC*>> meshes_written_;
  std::unordered_map<const SceneObjectC*, const SceneObjectC*> mesh_reference_;
};

// Writes one scene once: write() moves the text out at its end. The scene and the time base are
// held by reference and must stay as they are meanwhile.
class SceneWriterC {
 public:
  SceneWriterC(const WzrSceneC& scene, TimeBaseC& time_base, SceneWriteLossesC* losses)
      : scene_(scene), w_(time_base, losses), order_(scene),
        timing_{scene.frame_speed, scene.ticks_per_frame, scene.first_frame} {}

  // The order of the blocks matters: the timing comes before any key times, and the materials
  // before the nodes that refer to them by number.
  std::string write() {
    // Room for the lists, which make up nearly all of a large scene's text.
    std::size_t estimate = 4096;
    for (const auto& mesh : scene_.meshes) {
      estimate += 48 * static_cast<std::size_t>(mesh->get_vertex_count() + mesh->get_colour_count()) +
                  40 * static_cast<std::size_t>(mesh->get_texture_vertex_count()) +
                  20 * static_cast<std::size_t>(mesh->get_face_index_count() +
                                                mesh->get_texture_face_index_count() +
                                                mesh->get_colour_face_index_count());
    }
    // Only saves growing the text again and again; a wrong estimate costs time or memory but
    // changes nothing in the result.
    w_.reserve(estimate);
    w_.line("*3DSMAX_ASCIIEXPORT").number(std::int32_t{200});
    w_.line("*SCENE").open();
    w_.line("*SCENE_FIRSTFRAME").number(scene_.first_frame);
    w_.line("*SCENE_LASTFRAME").number(scene_.last_frame);
    w_.line("*SCENE_FRAMESPEED").number(scene_.frame_speed);
    w_.line("*SCENE_TICKSPERFRAME").number(scene_.ticks_per_frame);
    w_.close();
    write_materials();
    for (const auto& light : scene_.lights) {
      write_light(*light);
    }
    bool ok = true;
    const std::vector<const SceneObjectC*> order = order_.find(ok);
    if (!ok) {
      w_.lose("a node tree whose names the reader cannot link back the same way");
    }
    // Cameras are written when their node comes up, so this finds those that no node brought in.
    std::vector<bool> camera_written(scene_.cameras.size(), false);
    for (const SceneObjectC* node : order) {
      if (node->get_type() == SCENE_TYPE_CAMERA_ITEM) {
        const std::int32_t index = static_cast<const CameraItemC*>(node)->get_camera_index();
        // An index outside the list is noted instead of used, and no block is written for that
        // node.
        if (index >= 0 && static_cast<std::size_t>(index) < scene_.cameras.size()) {
          write_camera(*scene_.cameras[static_cast<std::size_t>(index)], *node);
          camera_written[static_cast<std::size_t>(index)] = true;
        } else {
          w_.lose("camera nodes without their camera");
        }
      } else if (node->get_type() == SCENE_TYPE_ITEM) {
        write_item(static_cast<const SceneItemC&>(*node));
      }
    }
    if (std::find(camera_written.begin(), camera_written.end(), false) != camera_written.end()) {
      w_.lose("cameras without a node in the tree");
    }
    return w_.take();
  }

 private:
  void write_materials() {
    if (scene_.materials.empty()) {
      return;
    }
    w_.line("*MATERIAL_LIST").open();
    w_.line("*MATERIAL_COUNT").number(static_cast<std::int32_t>(scene_.materials.size()));
    for (std::size_t i = 0; i < scene_.materials.size(); ++i) {
      const MaterialC& material = *scene_.materials[i];
      // The reader takes the line after the count (or after the previous material) as
      // the material's header, whatever it says.
      w_.line("*MATERIAL").number(static_cast<std::int32_t>(i)).open();
      if (material.has_file_colours()) {
        // A colour the file did not give stays all zero (alpha too); given ones have
        // alpha 1.
        static constexpr std::string_view kWords[] = {"*MATERIAL_AMBIENT", "*MATERIAL_DIFFUSE",
                                                      "*MATERIAL_SPECULAR"};
        const auto& colours = material.get_file_colours();
        for (std::size_t c = 0; c < colours.size(); ++c) {
          // A given black has alpha 1 and so differs from all zero: it is written as 0 0 0, while
          // a colour never given leaves no line.
          if (!(colours[c] == ColorC(0.0f, 0.0f, 0.0f, 0.0f))) {
            if (colours[c].a != 1.0f) {
              w_.lose("a material's file colours' alpha");
            }
            w_.line(kWords[c]).rgb(colours[c]);
          }
        }
      }
      w_.line("*MATERIAL_SHINE").number(material.get_shine());
      const ColorC& specular = material.specular;
      // The text has one number for the specular colour, so it can only carry four equal parts
      // from 0 to 1. All parts at 0.25 give a strength of 0.25; 0.25 with alpha 1 is noted as
      // lost. The value 1 is left out.
      if (specular.r == specular.g && specular.r == specular.b && specular.r == specular.a &&
          specular.r >= 0.0f && specular.r <= 1.0f) {
        if (specular.r != 1.0f) {
          w_.line("*MATERIAL_SHINESTRENGTH").number(specular.r);
        }
      } else {
        w_.lose("a material's specular colour other than a shine strength");
      }
      // These have no line of their own, so any value other than 1 is noted.
      if (!(material.ambient == ColorC(1.0f, 1.0f, 1.0f, 1.0f)) ||
          !(material.diffuse == ColorC(1.0f, 1.0f, 1.0f, 1.0f)) || material.opacity != 1.0f ||
          material.get_third_factor() != 1.0f) {
        w_.lose("a material's current colours, opacity and third factor (its tracks give them)");
      }
      if (material.get_ambient_track() != nullptr) {
        write_point3_track(w_, "*CONTROL_MAT_AMBIENT", "*CONTROL_TCB_POINT3_KEY",
                           *material.get_ambient_track());
      }
      if (material.get_diffuse_track() != nullptr) {
        write_point3_track(w_, "*CONTROL_MAT_DIFFUSE", "*CONTROL_TCB_POINT3_KEY",
                           *material.get_diffuse_track());
      }
      if (material.get_specular_track() != nullptr) {
        write_point3_track(w_, "*CONTROL_MAT_SECULAR", "*CONTROL_TCB_POINT3_KEY",
                           *material.get_specular_track());
      }
      if (material.get_opacity_track() != nullptr) {
        write_float_track(w_, "*CONTROL_MAT_OPACITY", *material.get_opacity_track());
      }
      if (!material.get_texture_path().empty()) {
        w_.line("*MAP_DIFFUSE").open();
        w_.line("*BITMAP").quoted(material.get_texture_path());
        w_.close();
      }
      w_.close();
    }
    w_.close();
  }

  void write_light(const LightC& light) {
    // The transform and animation blocks go without the name: a name holding ".Target"
    // there would make them the target's, which a light does not have.
    w_.line("*LIGHTOBJECT").open();
    w_.line("*NODE_NAME").quoted(light.get_name());
    w_.line("*NODE_TM").open();
    w_.line("*TM_POS").vector(light.get_position());
    w_.close();
    w_.line("*LIGHT_SETTINGS").open();
    w_.line("*LIGHT_COLOR").rgb(light.get_diffuse());
    w_.line("*LIGHT_INTENS").number(light.get_intensity());
    // The attributes go inside the settings block here, while those of a camera come after its
    // settings.
    write_custom_attributes(w_, light, timing_);
    w_.close();
    if (light.get_position_track() != nullptr) {
      w_.line("*TM_ANIMATION").open();
      write_point3_track(w_, "*CONTROL_POS_TCB", "*CONTROL_TCB_POS_KEY", *light.get_position_track());
      w_.close();
    }
    w_.close();
  }

  void write_camera(const CameraC& camera, const SceneObjectC& item) {
    // The text takes both names from the camera; the node's own names are compared only to note a
    // difference.
    if (item.get_name() != camera.get_name() || item.get_parent_name() != camera.get_parent_name()) {
      w_.lose("camera nodes named otherwise than their cameras");
    }
    if (camera.get_roll() != 0.0f) {
      w_.lose("a camera's roll without a roll track");
    }
    // The camera's own transform and animation blocks go without a name, the target's
    // with one holding ".Target", which is what tells them apart.
    const std::string& name = camera.get_name();
    w_.line("*CAMERAOBJECT").open();
    w_.line("*NODE_NAME").quoted(name);
    if (!camera.get_parent_name().empty()) {
      w_.line("*NODE_PARENT").quoted(camera.get_parent_name());
    }
    w_.line("*NODE_TM").open();
    w_.line("*TM_POS").vector(camera.get_position());
    w_.close();
    w_.line("*NODE_TM").open();
    w_.line("*NODE_NAME").quoted(name + ".Target");
    w_.line("*TM_POS").vector(camera.get_target_position());
    w_.close();
    w_.line("*CAMERA_SETTINGS").open();
    w_.line("*CAMERA_NEAR").number(camera.get_near());
    w_.line("*CAMERA_FAR").number(camera.get_far());
    w_.line("*CAMERA_FOV").number(camera.get_field_of_view());
    w_.close();
    write_custom_attributes(w_, camera, timing_);
    // The block is opened only if a track goes into it; the target's track has its own block
    // below.
    if (camera.get_position_track() != nullptr || camera.get_roll_track() != nullptr ||
        camera.get_rotation_track() != nullptr) {
      w_.line("*TM_ANIMATION").open();
      if (camera.get_position_track() != nullptr) {
        write_point3_track(w_, "*CONTROL_POS_TCB", "*CONTROL_TCB_POS_KEY", *camera.get_position_track());
      }
      if (camera.get_roll_track() != nullptr) {
        write_float_track(w_, "*CONTROL_FLOAT_TCB", *camera.get_roll_track());
      }
      if (camera.get_rotation_track() != nullptr) {
        write_rotation_track(w_, *camera.get_rotation_track());
      }
      w_.close();
    }
    if (camera.get_target_track() != nullptr) {
      w_.line("*TM_ANIMATION").open();
      w_.line("*NODE_NAME").quoted(name + ".Target");
      write_point3_track(w_, "*CONTROL_POS_TCB", "*CONTROL_TCB_POS_KEY", *camera.get_target_track());
      w_.close();
    }
    w_.close();
  }

  // The name as the reader splits it back into the item's kind and name.
  std::string full_name(const SceneItemC& item) {
    // Indexed by the item kind, so the order must follow the kind numbers: kind 2 with the name
    // "water" gives "stream->water". The empty first word is never used, as the plain kind is left
    // out below.
    static constexpr std::string_view kKindWords[] = {"",     "billboard",  "stream", "warp",
                                                      "pnoise", "crossarray", "texture"};
    const std::uint8_t kind = item.get_item_kind();
    const std::string& name = item.get_name();
    if (kind != ITEM_KIND_PLAIN && kind < std::size(kKindWords)) {
      return std::string(kKindWords[kind]) + "->" + name;
    }
    if (kind != ITEM_KIND_PLAIN) {
      // An unknown kind falls through and is written like a plain item.
      w_.lose("item kinds a scene file has no word for");
    }
    // A plain name with an arrow in it keeps it behind a prefix no kind has.
    return name.find("->") != std::string::npos ? "plain->" + name : name;
  }

  void write_item(const SceneItemC& item) {
    // Index 0 means no mesh, so the first element of the mesh list is never taken for an item.
    // Negative or too large indexes give null and are noted below.
    const MeshC* mesh = item.get_mesh_index() > 0 &&
                                static_cast<std::size_t>(item.get_mesh_index()) < scene_.meshes.size()
                            ? scene_.meshes[static_cast<std::size_t>(item.get_mesh_index())].get()
                            : nullptr;
    if (item.get_mesh_index() != 0 && mesh == nullptr) {
      w_.lose("nodes naming a mesh the scene does not have");
    }
    // Anything the helper block leaves out makes the node geometry, and so does the lack of a
    // helper class, because a helper block has to name one. A black wire colour with alpha 1
    // counts as not set.
    const bool geometry = mesh != nullptr || item.get_material_index() != 0 ||
                          !(item.get_wire_color() == ColorC(0.0f, 0.0f, 0.0f, 1.0f)) ||
                          item.has_morph() || item.get_helper_class() == HELPER_NONE;
    if (geometry && item.get_helper_class() != HELPER_NONE) {
      w_.lose("helper classes of nodes with geometry");
    }
    const std::string name = full_name(item);
    w_.line(geometry ? "*GEOMOBJECT" : "*HELPEROBJECT").open();
    w_.line("*NODE_NAME").quoted(name);
    if (!item.get_parent_name().empty()) {
      w_.line("*NODE_PARENT").quoted(item.get_parent_name());
    }
    if (!geometry) {
      w_.line("*HELPER_CLASS").quoted(helper_class_name(item.get_helper_class()));
    }
    write_node_transform(item, name);
    if (mesh != nullptr) {
      if (const SceneObjectC* owner = order_.mesh_owner(&item)) {
        w_.line("*MESH_REF").open();
        // The bare name without any kind prefix, since that is what TreeOrderC looked up to be
        // sure that the reader finds a node with this mesh.
        w_.line("*REF_TARGET").quoted(owner->get_name());
        w_.close();
      } else {
        write_mesh(*mesh);
      }
    }
    if (item.get_material_index() != 0) {
      // The number is written even when it lies outside the list; only the loss is noted.
      if (item.get_material_index() < 0 ||
          static_cast<std::size_t>(item.get_material_index()) >= scene_.materials.size()) {
        w_.lose("material indexes beyond the material list");
      }
      w_.line("*MATERIAL_REF").number(item.get_material_index());
    }
    if (geometry) {
      w_.line("*WIREFRAME_COLOR").rgb(item.get_wire_color());
    }
    if (item.has_morph()) {
      // Comes after the mesh, whose vertex count the morph block repeats.
      write_morph(item, mesh);
    } else if (!item.get_morph_targets().empty()) {
      w_.lose("morph targets without a morph track");
    }
    write_custom_attributes(w_, item, timing_);
    if (item.get_position_track() != nullptr || item.get_rotation_track() != nullptr ||
        item.get_scale_track() != nullptr) {
      // No name in this block: there it is no statement, and a name holding "{" would
      // open a block to be skipped.
      w_.line("*TM_ANIMATION").open();
      if (item.get_position_track() != nullptr) {
        write_point3_track(w_, "*CONTROL_POS_TCB", "*CONTROL_TCB_POS_KEY", *item.get_position_track());
      }
      if (item.get_rotation_track() != nullptr) {
        write_rotation_track(w_, *item.get_rotation_track());
      }
      if (item.get_scale_track() != nullptr) {
        write_scale_tracks(w_, *item.get_scale_track(), item.get_scale_axis_track());
      }
      w_.close();
    } else if (item.get_scale_axis_track() != nullptr) {
      w_.lose("scale-axis tracks without a scale track");
    }
    w_.close();
  }

  // Writes the parts of the transform, not the matrix, which the reader makes from them again
  // through scene_node_matrix.
  void write_node_transform(const SceneItemC& item, const std::string& name) {
    Vector3C rotation_axis;
    float rotation_angle = 0.0f;
    exact_axis_angle(item.get_rotation(), rotation_axis, rotation_angle);
    Vector3C scale_axis;
    float scale_axis_angle = 0.0f;
    exact_axis_angle(item.get_scale_axis(), scale_axis, scale_axis_angle);
    // The mirror factor lives only in the node matrix: the one of the two the reader
    // would rebuild it with that is nearer (exact for a matrix the reader made).
    auto distance = [&](float flip) {
      const Matrix3C rebuilt = scene_node_matrix(item.get_position(), item.get_rotation(),
                                                 item.get_scale(), item.get_scale_axis(), flip);
      double sum = 0.0;
      // All four rows count, the position included, each part by its absolute difference.
      for (int r = 0; r < 4; ++r) {
        const Vector3C d = rebuilt.m[r] - item.get_node_matrix().m[r];
        sum += std::fabs(d.x) + std::fabs(d.y) + std::fabs(d.z);
      }
      // A NaN would make the comparison below false whichever side it is on; as an infinity it
      // loses to a finite distance. When both sides are equal or infinite, the flip is 1.
      return std::isnan(sum) ? std::numeric_limits<double>::infinity() : sum;
    };
    const float flip = distance(-1.0f) < distance(1.0f) ? -1.0f : 1.0f;
    w_.line("*NODE_TM").open();
    w_.line("*NODE_NAME").quoted(name);
    w_.line("*TM_POS").vector(item.get_position());
    w_.line("*TM_ROTAXIS").vector(rotation_axis);
    w_.line("*TM_ROTANGLE").number(rotation_angle);
    w_.line("*TM_SCALE").vector(item.get_scale());
    w_.line("*TM_SCALEAXIS").vector(scale_axis);
    w_.line("*TM_SCALEAXISANG").number(scale_axis_angle);
    w_.line("*TM_FLIP").number(flip);
    w_.close();
  }

  // The counts go before their lists, and the vertices before the faces that index them.
  void write_mesh(const MeshC& mesh) {
    const std::int32_t face_count = mesh.get_face_count();
    w_.line("*MESH").open();
    w_.line("*MESH_NUMVERTEX").number(mesh.get_vertex_count());
    w_.line("*MESH_NUMFACES").number(face_count);
    w_.line("*MESH_VERTEX_LIST").open();
    for (std::int32_t i = 0; i < mesh.get_vertex_count(); ++i) {
      w_.line("*MESH_VERTEX").number(i).vector(mesh.get_vertex(i));
    }
    w_.close();
    // The loop below asks for three indexes and one group for each face, whatever the lists hold;
    // a mismatch is only noted here.
    if (mesh.get_smoothing_group_count() != face_count ||
        mesh.get_face_index_count() != 3 * face_count) {
      w_.lose("meshes whose smoothing groups or face indexes do not match their faces");
    }
    w_.line("*MESH_FACE_LIST").open();
    for (std::int32_t f = 0; f < face_count; ++f) {
      // Gives lines such as *MESH_FACE 0: A: 0 B: 1 C: 2 SG: 1, with the face's number and its
      // colon in one word.
      w_.line("*MESH_FACE").word(std::to_string(f) + ":");
      w_.word("A:").number(mesh.get_face_index(3 * f));
      w_.word("B:").number(mesh.get_face_index(3 * f + 1));
      w_.word("C:").number(mesh.get_face_index(3 * f + 2));
      w_.word("SG:").number(static_cast<std::int32_t>(mesh.get_smoothing_group(f)));
    }
    w_.close();
    if (mesh.has_texture_vertices()) {
      w_.line("*MESH_NUMTVERTEX").number(mesh.get_texture_vertex_count());
      w_.line("*MESH_TVERTLIST").open();
      for (std::int32_t i = 0; i < mesh.get_texture_vertex_count(); ++i) {
        const Vector2C uv = mesh.get_texture_vertex(i);
        // The mesh keeps two coordinates; the third place in the line is filled with 0.
        w_.line("*MESH_TVERT").number(i).number(uv.x).number(uv.y).number(0.0f);
      }
      w_.close();
    }
    // Does not depend on there being texture vertices, so a mesh with face indexes alone keeps
    // them.
    write_index_triples(mesh.get_texture_face_index_count(), "*MESH_NUMTVFACES", "*MESH_TFACELIST",
                        "*MESH_TFACE", [&](std::int32_t i) { return mesh.get_texture_face_index(i); });
    if (mesh.has_colours()) {
      w_.line("*MESH_NUMCVERTEX").number(mesh.get_colour_count());
      w_.line("*MESH_CVERTLIST").open();
      for (std::int32_t i = 0; i < mesh.get_colour_count(); ++i) {
        const ColorC colour = mesh.get_colour(i);
        if (colour.a != 1.0f) {
          w_.lose("vertex colours' alpha");
        }
        w_.line("*MESH_VERTCOL").number(i).rgb(colour);
      }
      w_.close();
    }
    write_index_triples(mesh.get_colour_face_index_count(), "*MESH_NUMCVFACES", "*MESH_CFACELIST",
                        "*MESH_CFACE", [&](std::int32_t i) { return mesh.get_colour_face_index(i); });
    w_.close();
  }

  // Shared by the texture and colour faces. index_at takes a place in the flat index list, where
  // face f has the places 3 * f to 3 * f + 2.
  template <typename IndexAt>
  void write_index_triples(std::int32_t index_count, std::string_view count_word,
                           std::string_view list_word, std::string_view element_word,
                           IndexAt&& index_at) {
    if (index_count == 0) {
      return;
    }
    if (index_count % 3 != 0) {
      w_.lose("texture or colour face lists that do not come in threes");
    }
    // Rounds down, so a list of 7 gives 2 faces and its last index is not written; this is noted
    // above.
    const std::int32_t faces = index_count / 3;
    w_.line(count_word).number(faces);
    w_.line(list_word).open();
    for (std::int32_t f = 0; f < faces; ++f) {
      w_.line(element_word).number(f).number(index_at(3 * f)).number(index_at(3 * f + 1)).number(
          index_at(3 * f + 2));
    }
    w_.close();
  }

  // The item must have a morph track, as it is used without a test. mesh may be null; the count is
  // then 0 and the target lists stay empty.
  void write_morph(const SceneItemC& item, const MeshC* mesh) {
    const MorphTrackC& track = *item.get_morph_track();
    const std::int32_t vertex_count = mesh != nullptr ? mesh->get_vertex_count() : 0;
    note_loop_losses(w_, track);
    if (track.get_interpolation() != TRACK_TCB) {
      w_.lose("morph tracks' interpolation mode");
    }
    w_.line("*MORPH").open();
    w_.line("*MORPH_NUMKEYS").number(track.get_key_count());
    w_.line("*MORPH_NUMVERTICES").number(vertex_count);
    w_.line("*MORPH_CONTROLER").open();
    for (std::int32_t i = 0; i < track.get_key_count(); ++i) {
      const MorphKeyC& key = *track.get_key(i);
      // Three words the reader skips, then the time, the seven key numbers and the weights.
      w_.line("*MORPH_KEY").number(i).word("k").number(key.time);
      // The two unused numbers are written all the same, so the four weights after them keep their
      // places in the line.
      w_.number(key.tension).number(key.unused_a).number(key.unused_b);
      w_.number(key.in_weight_incoming).number(key.in_weight_outgoing);
      w_.number(key.out_weight_incoming).number(key.out_weight_outgoing);
      // All weights share the key's line, so a morph with many targets can pass the longest line.
      for (const float weight : key.weights) {
        w_.number(weight);
      }
    }
    w_.close();
    for (const std::vector<Vector3C>& target : item.get_morph_targets()) {
      if (static_cast<std::int64_t>(target.size()) != vertex_count) {
        w_.lose("morph targets of another length than their mesh");
      }
      w_.line("*MORPH_VERTEX_LIST").open();
      for (std::int32_t v = 0; v < vertex_count; ++v) {
        // Each list gets exactly vertex_count lines: a target that is too long is cut, and one
        // that is too short is filled up with default vectors.
        const Vector3C p = static_cast<std::size_t>(v) < target.size() ? target[static_cast<std::size_t>(v)]
                                                                       : Vector3C();
        w_.line("*MORPH_VERTEX").number(v).vector(p);
      }
      w_.close();
    }
    w_.close();
  }

  const WzrSceneC& scene_;
  SceneTextWriterC w_;
  TreeOrderC order_;
  SceneTimingC timing_;
};

}  // namespace

// For callers without a time base of their own: the player's serves for the call, and losses are
// not reported.
std::string write_scene_text(const WzrSceneC& scene) {
  PlayerTimeC player_time;
  return write_scene_text(scene, player_time.get_time_base(), nullptr);
}

// A new writer for each call, so depth, noted messages and node order start afresh. Messages are
// added to losses, which is not cleared first.
std::string write_scene_text(const WzrSceneC& scene, TimeBaseC& time_base,
                             SceneWriteLossesC* losses) {
  return SceneWriterC(scene, time_base, losses).write();
}
