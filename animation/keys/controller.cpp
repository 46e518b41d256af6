/*
 * Evaluates an animation track: a table of keys gives a value or a file for any tick, and values
 * are held, interpolated linearly or follow a Hermite curve. Evaluation takes the first and last
 * rows as the track's ends and reads stored tangents, so added keys have to be followed by
 * sort_keys and update_tangents; add_key and load do this themselves, append_value_key leaves it
 * to the caller. Value evaluation gives zeros once any file key is present, and get_file gives no
 * file unless every key is a file key.
 */
#include "animation/keys/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "animation/chunk/chunk_records.h"
#include "animation/keys/file_key.h"
#include "animation/keys/value_key.h"
#include "animation/math/color.h"
#include "animation/math/saturate.h"
#include "animation/math/vector2.h"
#include "animation/math/vector3.h"
#include "animation/params/param_types.h"

namespace {

constexpr u32 CHUNK_CONTROLLER_HEADER = 0x1000;
constexpr u32 CHUNK_VALUE_KEY = 0x2000;
constexpr u32 CHUNK_FILE_KEY = 0x3000;
constexpr u32 CONTROLLER_CHUNK_VERSION = 1;

// Channel count of each value type; -1 for numbers that are not a type.
int channels_of_type(i32 type) {
  const ParamTypeInfo* info = find_controller_type(type);
  return info != nullptr ? info->channels : -1;
}

// Both modes move time in the same way; they differ in the tangents at the track's ends, which are
// joined only for RANGE_LOOP.
bool wraps(i32 mode) { return mode == RANGE_REPEAT || mode == RANGE_LOOP; }

// Moves time into [start, end] for the repeating modes. The remainder takes the sign
// of the dividend; 64-bit arithmetic keeps every i32 input free of overflow.
i32 wrap_before(std::int64_t time, std::int64_t start, std::int64_t end) {
  // With keys from 0 to 100, time -30 gives 100 + (-30 % 100) = 70. A whole number of periods
  // before the start, such as -100, gives 100, the end and not the start.
  return static_cast<i32>(end + (time - start) % (end - start));
}
i32 wrap_after(std::int64_t time, std::int64_t start, std::int64_t end) {
  // Time 250 on a track from 0 to 100 gives 50. The end itself, 100, gives 0, so a repeating track
  // shows its first key there.
  return static_cast<i32>(start + (time - start) % (end - start));
}

// Maps the fraction u of a segment to an eased one: speeding up over the first part a, constant
// speed, slowing down over the last part b. The pieces meet, since both sides give k * a at u = a.
// With a = 0.5 and b = 0, k is 1 / 1.5, so u = 0.25 gives about 0.083 and u = 0.75 about 0.667.
float ease(float u, float a, float b) {
  if (u == 0.0f || u == 1.0f) {
    return u;
  }
  const float s = a + b;
  if (s == 0.0f) {
    return u;
  }
  // Scales the two parts so that they fill the segment exactly instead of overlapping: 1 and 1
  // become 0.5 and 0.5.
  if (s > 1.0f) {
    a = a / s;
    b = b / s;
  }
  const float k = 1.0f / (2.0f - a - b);
  // u is above 0 here, so a is too when this branch is taken, and the division by a has no zero
  // divisor; likewise the last branch is reached only with b above 0.
  if (u < a) {
    return (k / a) * (u * u);
  }
  if (u < 1.0f - b) {
    return k * (2.0f * u - a);
  }
  const float rest = 1.0f - u;
  return 1.0f - (k / b) * (rest * rest);
}

void copy_values(float* out, const float* values, int channels) {
  for (int j = 0; j < channels; ++j) {
    out[j] = values[j];
  }
}

}  // namespace

ControllerC::ControllerC() : keys_(KeyTableC::Role::own, 0) {}

ControllerC::ControllerC(RestorableC* origin)
    : RestorableC(origin),
      keys_(origin == nullptr ? KeyTableC::Role::own : KeyTableC::Role::snapshot, 0) {}

ControllerC::ControllerC(i32 type) : keys_(KeyTableC::Role::own, std::max(channels_of_type(type), 0)) {
  type_ = type;
  const int channels = channels_of_type(type);
  if (channels >= 0) {
    channels_ = channels;
  }
}

ControllerC::~ControllerC() = default;

ControllerC* ControllerC::create_new(i32 type) { return new (std::nothrow) ControllerC(type); }

ControllerC* ControllerC::create() { return new (std::nothrow) ControllerC(); }

ControllerC* ControllerC::create(RestorableC* origin) {
  return new (std::nothrow) ControllerC(origin);
}

void ControllerC::copy(RestorableC* source) {
  auto* controller = dynamic_cast<ControllerC*>(source);
  if (controller == nullptr || controller == this) {
    return;
  }
  before_mode_ = controller->before_mode_;
  after_mode_ = controller->after_mode_;
  channels_ = controller->channels_;
  type_ = controller->type_;
  // Duplicates the keys, where restore shares them. Widening comes last because the rows must fit
  // the channel count just taken over, which evaluate reads from each of them.
  keys_.copy_from(controller->keys_);
  keys_.widen(channels_);
}

void ControllerC::restore(RestorableC* source) {
  auto* controller = dynamic_cast<ControllerC*>(source);
  if (controller == nullptr || controller == this) {
    return;
  }
  before_mode_ = controller->before_mode_;
  after_mode_ = controller->after_mode_;
  type_ = controller->type_;
  // The channel count belongs with the type: restoring one without the other would
  // leave a controller whose keys and evaluation disagree.
  channels_ = controller->channels_;
  keys_.share(controller->keys_);
  keys_.widen(channels_);
}

bool ControllerC::keys_match_type() const {
  return type_ == CONTROLLER_FILE ? keys_.file_key_count() == keys_.size()
                                  : keys_.file_key_count() == 0;
}

i32 ControllerC::get_key_count() { return static_cast<i32>(keys_.size()); }

KeyC* ControllerC::get_key(i32 index) {
  return index < 0 ? nullptr : keys_.key(static_cast<std::size_t>(index));
}

void ControllerC::delete_key(i32 index) {
  if (index < 0 || static_cast<std::size_t>(index) >= keys_.size()) {
    return;
  }
  UndoRecorderC* undo = get_undo();
  bool owned = false;
  KeyC* key = keys_.take(static_cast<std::size_t>(index), undo != nullptr, owned);
  if (undo != nullptr && key != nullptr) {
    undo->take_added_or_removed(key, UNDO_REMOVED);
  } else if (owned) {
    // Nobody else can hold the key: without a recorder it would only leak.
    key->release();
  }
}

KeyC* ControllerC::get_key_at_time(i32 time) { return keys_.key(keys_.find_time(time)); }

// Null comes back both for a failed append (NO_ROW) and for a row whose object could not be made,
// but only in the second case is there a row to remove.
KeyC* ControllerC::object_for_new_row(std::size_t row) {
  KeyC* key = keys_.key(row);
  if (key == nullptr && row != KeyTableC::NO_ROW) {
    // Without memory for its object the new key is taken out again.
    bool owned = false;
    keys_.take(row, false, owned);
  }
  return key;
}

KeyC* ControllerC::add_key(i32 time) {
  std::size_t row = KeyTableC::NO_ROW;
  if (type_ == CONTROLLER_FILE) {
    // The new key continues the file in force at its time.
    FileKeyDataC fields;
    if (!keys_.empty()) {
      const std::size_t in_force = keys_.locate(time);
      if (keys_.is_file_key(in_force)) {
        fields.file = keys_.file_data(in_force).file;
        fields.time_scale = keys_.file_data(in_force).time_scale;
      }
    }
    // Only file and time scale are taken over. With an offset of 0, get_file gives local time 0 at
    // the new key's own time, so the file starts from its beginning there.
    fields.time_offset = 0;
    row = keys_.append_file(time, KEY_FILE, fields);
  } else {
    // The value is taken before the row is appended, since the new row would itself take part in
    // the evaluation. The new key thus starts on the existing curve: halfway between linear keys
    // of 0 and 10 without easing it gets 5.
    float value[ValueKeyC::MAX_CHANNELS] = {};
    evaluate(value, time);
    row = keys_.append_value(time, type_ == CONTROLLER_INT ? KEY_HOLD : KEY_SMOOTH, channels_);
    if (row != KeyTableC::NO_ROW) {
      std::copy_n(value, keys_.channels(row), keys_.part(row, 0));
    }
  }
  KeyC* key = object_for_new_row(row);
  if (key == nullptr) {
    return nullptr;
  }
  // Sorting can move the row, so from here on the key is reached through its object and not
  // through row.
  sort_keys();
  update_tangents();
  if (UndoRecorderC* undo = get_undo(); undo != nullptr) {
    undo->take_added_or_removed(key, UNDO_ADDED);
  }
  return key;
}

KeyC* ControllerC::add_key_after_last(i32 time) {
  // The shortcut needs a time after the last key, so that the appended row is in order without
  // sorting. With a recorder the full add_key has to run, because only that path records the
  // addition and snapshots the keys whose tangents change.
  if (keys_.empty() || time <= keys_.time(keys_.size() - 1) || get_undo() != nullptr ||
      type_ == CONTROLLER_FILE || keys_.file_key_count() != 0) {
    return add_key(time);
  }
  float value[ValueKeyC::MAX_CHANNELS] = {};
  evaluate(value, time);
  const std::size_t row =
      keys_.append_value(time, type_ == CONTROLLER_INT ? KEY_HOLD : KEY_SMOOTH, channels_);
  if (row != KeyTableC::NO_ROW) {
    std::copy_n(value, keys_.channels(row), keys_.part(row, 0));
  }
  KeyC* key = object_for_new_row(row);
  if (key == nullptr) {
    return nullptr;
  }
  // A key's tangents read its neighbours' values and the tangents next to them, so what
  // the new last key (and the loop modes, which join the two ends) can change reaches no
  // more than three keys in from either end; the rest already hold what the whole pass
  // would give them again.
  constexpr std::size_t kReach = 6;
  const std::size_t count = keys_.size();
  // With 100 keys, rows 0 to 5 and 94 to 99 are redone. At 12 keys or fewer the two ranges would
  // cover the whole track anyway.
  if (count <= 2 * kReach) {
    update_tangents();
  } else {
    update_tangents_near_ends(kReach, count - kReach);
  }
  return key;
}

// Meant for adding many keys: no value is evaluated, nothing is sorted, no tangents are set and no
// recorder is told. The caller fills the key and, after the last one, calls sort_keys and
// update_tangents. Null on a file track or when no row or object can be had.
ValueKeyC* ControllerC::append_value_key(i32 time) {
  if (type_ == CONTROLLER_FILE) {
    return nullptr;
  }
  const std::size_t row =
      keys_.append_value(time, type_ == CONTROLLER_INT ? KEY_HOLD : KEY_SMOOTH, channels_);
  KeyC* key = object_for_new_row(row);
  if (key == nullptr) {
    return nullptr;
  }
  return static_cast<ValueKeyC*>(key);
}

void ControllerC::set_before_mode(i32 mode) { before_mode_ = mode; }
void ControllerC::set_after_mode(i32 mode) { after_mode_ = mode; }
i32 ControllerC::get_before_mode() { return before_mode_; }
i32 ControllerC::get_after_mode() { return after_mode_; }

void ControllerC::sort_keys() { keys_.sort(); }

// Writes channels_ floats and leaves what lies beyond them alone, which is why the getters below
// pass zeroed arrays of MAX_CHANNELS.
void ControllerC::evaluate(float* out, i32 time) const {
  const int channels = channels_;
  const std::size_t count = keys_.size();
  if (count == 0 || keys_.file_key_count() != 0) {
    for (int j = 0; j < channels; ++j) {
      out[j] = 0.0f;
    }
    return;
  }
  if (count == 1) {
    copy_values(out, keys_.values(0), channels);
    return;
  }
  const i32 start = keys_.time(0);
  const i32 end = keys_.time(count - 1);
  // With first and last key at one time there is no period to repeat: the modes
  // then hold the end keys like mode 1.
  if (time < start) {
    if (!wraps(before_mode_) || end <= start) {
      copy_values(out, keys_.values(0), channels);
      return;
    }
    time = wrap_before(time, start, end);
  } else if (time >= end) {
    if (!wraps(after_mode_) || end <= start) {
      copy_values(out, keys_.values(count - 1), channels);
      return;
    }
    time = wrap_after(time, start, end);
  }
  // Wrapping can land exactly on an end. Handling both ends here leaves start < time < end, so
  // there is a row after the located one.
  if (start >= time) {
    copy_values(out, keys_.values(0), channels);
    return;
  }
  if (end <= time) {
    copy_values(out, keys_.values(count - 1), channels);
    return;
  }
  const std::size_t previous = keys_.locate(time);
  const std::size_t next = previous + 1;
  const float* p = keys_.values(previous);
  const u32 previous_flags = keys_.flags(previous);
  if ((previous_flags & KEY_HOLD) != 0) {
    copy_values(out, p, channels);
    return;
  }
  const i32 previous_time = keys_.time(previous);
  const float span =
      static_cast<float>(static_cast<std::int64_t>(keys_.time(next)) - previous_time);
  const float offset = static_cast<float>(static_cast<std::int64_t>(time) - previous_time);
  const float u = ease(offset / span, keys_.shape(previous, SHAPE_EASE_OUT),
                       keys_.shape(next, SHAPE_EASE_IN));
  const float* n = keys_.values(next);
  // A straight line needs the earlier key linear and the later one linear or hold. A linear key
  // next to a smooth one takes the curve below, for which update_tangents_near_ends gives it a
  // one-sided tangent.
  if ((previous_flags & KEY_LINEAR) != 0 && (keys_.flags(next) & (KEY_LINEAR | KEY_HOLD)) != 0) {
    for (int j = 0; j < channels; ++j) {
      out[j] = p[j] + u * (n[j] - p[j]);
    }
    return;
  }
  const float u2 = u * u;
  const float u3 = u2 * u;
  // Hermite weights for u from 0 to 1, so tangents are changes per segment and not per tick. At u
  // = 0.5 the weights are 0.5, 0.5, 0.125 and -0.125: values 0 and 10 with both tangents 10 give
  // 5.
  const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
  const float h2 = -2.0f * u3 + 3.0f * u2;
  const float h3 = u3 - 2.0f * u2 + u;
  const float h4 = u3 - u2;
  // Part 0 of a row holds its values, part 1 the incoming and part 2 the outgoing tangent.
  const float* p_out = keys_.part(previous, 2);
  const float* n_in = keys_.part(next, 1);
  for (int j = 0; j < channels; ++j) {
    out[j] = h1 * p[j] + h2 * n[j] + h3 * p_out[j] + h4 * n_in[j];
  }
}

void ControllerC::get_value(float* out, i32 time) { evaluate(out, time); }

void ControllerC::get_file(FileHandleC** file, i32* local_time, i32 time) {
  const std::size_t count = keys_.size();
  if (count == 0 || keys_.file_key_count() != count) {
    *file = nullptr;
    *local_time = 0;
    return;
  }
  std::size_t chosen = 0;
  if (count > 1) {
    const i32 start = keys_.time(0);
    const i32 end = keys_.time(count - 1);
    bool settled = false;
    if (time < start) {
      if (!wraps(before_mode_) || end <= start) {
        chosen = 0;
        settled = true;
      } else {
        time = wrap_before(time, start, end);
      }
    } else if (time >= end) {
      if (!wraps(after_mode_) || end <= start) {
        chosen = count - 1;
        settled = true;
      } else {
        time = wrap_after(time, start, end);
      }
    }
    if (!settled) {
      chosen = keys_.locate(time);
    }
  }
  const FileKeyDataC& key = keys_.file_data(chosen);
  *file = key.file;
  // Local time runs from the chosen key's time. A key at 100 with offset 20 and scale 2 gives (50
  // + 20) * 2 = 140 at time 150. Before the first key, without wrapping, it can be negative: time
  // 50 gives (-50 + 20) * 2 = -60.
  const std::int64_t local = static_cast<std::int64_t>(time) - keys_.time(chosen) + key.time_offset;
  *local_time = truncate_to_i32(static_cast<float>(local) * key.time_scale);
}

void ControllerC::get_color(ColorC& out, i32 time) {
  float value[ValueKeyC::MAX_CHANNELS] = {};
  evaluate(value, time);
  // A channel the controller lacks stays 0, so a track of three channels gives 0 as the fourth
  // component.
  out = ColorC(value[0], value[1], value[2], value[3]);
}

void ControllerC::get_vector3(Vector3C& out, i32 time) {
  float value[ValueKeyC::MAX_CHANNELS] = {};
  evaluate(value, time);
  out = Vector3C(value[0], value[1], value[2]);
}

void ControllerC::get_vector2(Vector2C& out, i32 time) {
  float value[ValueKeyC::MAX_CHANNELS] = {};
  evaluate(value, time);
  out = Vector2C(value[0], value[1]);
}

void ControllerC::get_float(float* out, i32 time) {
  float value[ValueKeyC::MAX_CHANNELS] = {};
  evaluate(value, time);
  *out = value[0];
}

void ControllerC::get_int(i32* out, i32 time) {
  float value[ValueKeyC::MAX_CHANNELS] = {};
  evaluate(value, time);
  *out = truncate_to_i32(value[0]);
}

i32 ControllerC::get_start_time() { return keys_.empty() ? 0 : keys_.time(0); }

i32 ControllerC::get_end_time() { return keys_.empty() ? 0 : keys_.time(keys_.size() - 1); }

i32 ControllerC::get_type() { return type_; }

// Keys already present are not converted: value keys under the file type make get_file return
// null, and file keys under a value type make evaluate give zeros. An unknown type number is
// stored but leaves the channel count as it is.
void ControllerC::set_type(i32 type) {
  type_ = type;
  const int channels = channels_of_type(type);
  if (channels >= 0) {
    channels_ = channels;
    keys_.widen(channels_);
  }
}

i32 ControllerC::get_channel_count() { return channels_; }

void ControllerC::update_tangents() {
  const std::size_t count = keys_.size();
  if (count < 2 || type_ == CONTROLLER_FILE || keys_.file_key_count() != 0) {
    return;
  }
  UndoRecorderC* undo = get_undo();
  std::vector<UndoRecorderC*> previous_recorders;
  if (undo != nullptr) {
    // The recorder takes a snapshot of every key, so every key gets its object.
    previous_recorders.reserve(count);
    for (std::size_t row = 0; row < count; ++row) {
      KeyC* key = keys_.key(row);
      // begin_change has to come before the tangents are written, so that the snapshot holds the
      // old ones. It returns the recorder the key had, which is put back below.
      previous_recorders.push_back(key != nullptr ? key->begin_change(undo) : nullptr);
    }
  }
  update_tangents_near_ends(count, count);
  if (undo != nullptr) {
    for (std::size_t row = 0; row < count; ++row) {
      if (KeyC* key = keys_.key(row); key != nullptr) {
        key->set_undo(previous_recorders[row]);
      }
    }
  }
}

// Needs at least two keys, since n - 2 is unsigned. Smooth keys between the ends come first,
// because the one-sided formulas read the tangent their neighbour has on the shared segment; for
// the same reason row 0 is settled before the end_tangent pass.
void ControllerC::update_tangents_near_ends(std::size_t head, std::size_t tail) {
  const std::size_t n = keys_.size();
  // Keeps tail from falling below head, so that overlapping ranges do not visit a row twice: head
  // 6 and tail 4 make tail 6.
  tail = std::max(std::min(tail, n), head);
  auto smooth = [this](std::size_t i) { return (keys_.flags(i) & KEY_SMOOTH) != 0; };
  // Calls step(i) for the rows from..to (both included) that lie before head or from
  // tail on, in increasing order.
  auto each_row = [head, tail](std::size_t from, std::size_t to, auto step) {
    for (std::size_t i = from; i <= to && i < head; ++i) {
      step(i);
    }
    for (std::size_t i = std::max(from, tail); i <= to; ++i) {
      step(i);
    }
  };
  auto near_ends = [head, tail](std::size_t i) { return i < head || i >= tail; };
  // Handled before the loop modes, which therefore have no effect on a track of two smooth keys.
  if (n == 2 && smooth(0) && smooth(1)) {
    two_key_tangents(0, 1);
    return;
  }
  each_row(1, n - 2, [&](std::size_t i) {
    if (smooth(i)) {
      kochanek_bartels(i - 1, i, i + 1);
    }
  });
  each_row(0, n - 2, [&](std::size_t i) {
    if (!smooth(i) && smooth(i + 1)) {
      start_tangent(i, i + 1);
    }
  });
  if (near_ends(0)) {
    // In a loop the last key stands at the same point of the cycle as the first, so the key before
    // the first is n - 2 and, further below, the key after the last is 1.
    if (before_mode_ == RANGE_LOOP && smooth(0)) {
      kochanek_bartels(n - 2, 0, 1);
    } else if (smooth(0)) {
      start_tangent(0, 1);
    }
  }
  each_row(1, n - 1, [&](std::size_t i) {
    if (!smooth(i) && smooth(i - 1)) {
      end_tangent(i - 1, i);
    }
  });
  if (near_ends(n - 1)) {
    if (after_mode_ == RANGE_LOOP && smooth(n - 1)) {
      kochanek_bartels(n - 2, n - 1, 1);
    } else if (smooth(n - 1)) {
      end_tangent(n - 2, n - 1);
    }
  }
}

void ControllerC::store_tangent(std::size_t row, int which, const float* tangent) {
  std::copy_n(tangent, keys_.channels(row), keys_.part(row, which));
}

// Sets both tangents of a smooth key from the differences to its two neighbours, weighted by
// tension, continuity and bias. With all three 0, keys at 0, 100 and 300 with values 0, 10 and 40
// give a = 0.667 and b = 1.333, so in is 13.3 and out 26.7. Per tick both are 0.133, so the speed
// does not jump at the key although the segments differ in length.
void ControllerC::kochanek_bartels(std::size_t previous, std::size_t current, std::size_t next) {
  const std::int64_t first = keys_.time(0);
  const std::int64_t last = keys_.time(keys_.size() - 1);
  std::int64_t tp = keys_.time(previous);
  const std::int64_t tc = keys_.time(current);
  std::int64_t tn = keys_.time(next);
  if (tn <= tp) {
    tn += last - first;
  }
  if (tp >= tc) {
    tp += first - last;
  }
  float in[ValueKeyC::MAX_CHANNELS] = {};
  float out[ValueKeyC::MAX_CHANNELS] = {};
  const float half = static_cast<float>(tn - tp) * 0.5f;
  // Only keys that all share one time reach here with no span; their tangents are
  // never used by evaluation, so they are set to 0 rather than to a division by 0.
  if (half != 0.0f) {
    const float a = static_cast<float>(tc - tp) / half;
    const float b = static_cast<float>(tn - tc) / half;
    const float tension = keys_.shape(current, SHAPE_TENSION);
    const float continuity = keys_.shape(current, SHAPE_CONTINUITY);
    const float bias = keys_.shape(current, SHAPE_BIAS);
    const float ac = std::fabs(continuity);
    // Continuity fades out the correction for uneven spacing: at 0 the factor is a itself, at 1 or
    // -1 it is 1.
    const float a1 = ac + a - ac * a;
    const float b1 = ac + b - ac * b;
    const float m = (1.0f - tension) * 0.5f;
    const float k1 = m * (1.0f - continuity) * (1.0f + bias) * a1;
    const float k2 = m * (1.0f + continuity) * (1.0f - bias) * a1;
    const float k3 = m * (1.0f + continuity) * (1.0f + bias) * b1;
    const float k4 = m * (1.0f - continuity) * (1.0f - bias) * b1;
    const float* p = keys_.values(previous);
    const float* c = keys_.values(current);
    const float* n = keys_.values(next);
    for (int j = 0; j < channels_; ++j) {
      const float d1 = c[j] - p[j];
      const float d2 = n[j] - c[j];
      in[j] = k1 * d1 + k2 * d2;
      out[j] = k3 * d1 + k4 * d2;
    }
  }
  store_tangent(current, 1, in);
  store_tangent(current, 2, out);
}

// Sets the outgoing tangent of first from the difference to second and second's incoming tangent.
// With tension 0, values 0 and 10 and an incoming tangent of 10 it gives 0.5 * (30 - 10) = 10, a
// straight line; an incoming 0 gives 15.
void ControllerC::start_tangent(std::size_t first, std::size_t second) {
  const float scale = (1.0f - keys_.shape(first, SHAPE_TENSION)) * 0.5f;
  const float* i = keys_.values(first);
  const float* j = keys_.values(second);
  const float* j_in = keys_.part(second, 1);
  float out[ValueKeyC::MAX_CHANNELS] = {};
  for (int c = 0; c < channels_; ++c) {
    out[c] = scale * (3.0f * (j[c] - i[c]) - j_in[c]);
  }
  store_tangent(first, 2, out);
}

// Mirrors start_tangent; the negative scale turns i - j round, so 0 and 10 with an outgoing
// tangent of 10 give -0.5 * (-30 + 10) = 10.
void ControllerC::end_tangent(std::size_t first, std::size_t second) {
  const float scale = -((1.0f - keys_.shape(second, SHAPE_TENSION)) * 0.5f);
  const float* i = keys_.values(first);
  const float* i_out = keys_.part(first, 2);
  const float* j = keys_.values(second);
  float in[ValueKeyC::MAX_CHANNELS] = {};
  for (int c = 0; c < channels_; ++c) {
    in[c] = scale * (3.0f * (i[c] - j[c]) + i_out[c]);
  }
  store_tangent(second, 1, in);
}

// With tension 0 both tangents equal the difference, which makes the Hermite curve a straight
// line: from 0 to 10 both are 10, and u = 0.25 gives 2.5. Tension 1 makes a key's tangent 0, so
// the curve leaves or reaches that key at rest.
void ControllerC::two_key_tangents(std::size_t first, std::size_t second) {
  const float* i = keys_.values(first);
  const float* j = keys_.values(second);
  const float first_tension = keys_.shape(first, SHAPE_TENSION);
  const float second_tension = keys_.shape(second, SHAPE_TENSION);
  float out[ValueKeyC::MAX_CHANNELS] = {};
  float in[ValueKeyC::MAX_CHANNELS] = {};
  for (int c = 0; c < channels_; ++c) {
    const float difference = j[c] - i[c];
    out[c] = (1.0f - first_tension) * difference;
    in[c] = (1.0f - second_tension) * difference;
  }
  store_tangent(first, 2, out);
  store_tangent(second, 1, in);
}

// The header goes first because load needs the channel count before it appends keys. A failed
// write does not end the method early, so each begin_chunk is still followed by its end_chunk.
u32 ControllerC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(CHUNK_CONTROLLER_HEADER, CONTROLLER_CHUNK_VERSION));
  const std::uint8_t header[4] = {
      static_cast<std::uint8_t>(channels_), static_cast<std::uint8_t>(type_),
      static_cast<std::uint8_t>(before_mode_), static_cast<std::uint8_t>(after_mode_)};
  status.keep(saver->write(header, sizeof(header)));
  status.keep(saver->end_chunk());
  for (std::size_t row = 0; row < keys_.size(); ++row) {
    const i32 time = keys_.time(row);
    const u32 flags = keys_.flags(row);
    const u32 id = keys_.is_file_key(row) ? CHUNK_FILE_KEY : CHUNK_VALUE_KEY;
    status.keep(saver->begin_chunk(id, CONTROLLER_CHUNK_VERSION));
    status.keep(keys_.is_file_key(row)
                    ? write_file_key_record(saver, time, flags, keys_.file_data(row))
                    : write_value_key_record(saver, time, flags, keys_.value_data(row)));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 ControllerC::load_key_record(ChunkLoaderC* loader, u32 id) {
  i32 time = 0;
  if (id == CHUNK_VALUE_KEY) {
    // A key is in the table before its record is read: a damaged record leaves it
    // with the fields of a new value key.
    u32 flags = KEY_LINEAR;
    const std::size_t row = keys_.append_value(time, flags, channels_);
    if (row == KeyTableC::NO_ROW) {
      return CHUNK_READ_ERROR;
    }
    ValueKeyDataC data;
    data.channels = keys_.channels(row);
    const u32 result = read_value_key_record(loader, time, flags, data);
    if (result == CHUNK_OK) {
      keys_.set_time(row, time);
      keys_.set_flags(row, flags);
      keys_.set_value_data(row, data);
    }
    return result;
  }
  u32 flags = KEY_FILE;
  const std::size_t row = keys_.append_file(time, flags, FileKeyDataC());
  if (row == KeyTableC::NO_ROW) {
    return CHUNK_READ_ERROR;
  }
  FileKeyDataC& fields = keys_.file_data(row);
  i32 index = -1;
  const u32 result = read_file_key_record(loader, time, flags, fields, index);
  if (result == CHUNK_OK) {
    keys_.set_time(row, time);
    keys_.set_flags(row, flags);
    if (index != -1) {
      // The fields keep their place while the key lives, whatever the table does.
      // The document reader checks the index against its file records when it patches.
      loader->add_file_handle_patch(&fields.file, static_cast<u32>(index));
    }
  }
  return result;
}

void ControllerC::reserve_for_chunk(ChunkLoaderC* loader) {
  // The records follow inside the chunk that holds this controller (a parameter's);
  // its size, already checked against the source, tells about how many value keys of
  // the current channel count it holds. A track of more keys grows from there.
  constexpr u32 MOST_RESERVED = 4096;
  if (loader->get_chunk_depth() == 0 || !keys_.empty()) {
    return;
  }
  // For three channels this is 12 + 2 + 12 + 5 + 20 = 51 bytes, so a chunk of 5100 bytes reserves
  // 100 rows. It stays an estimate, as the header record, which may change channels_, has not been
  // read yet.
  const u32 record = 12 + 2 + 4 * static_cast<u32>(channels_) + 5 + 20;
  keys_.reserve(std::min(loader->get_chunk_size() / record, MOST_RESERVED));
}

u32 ControllerC::load(ChunkLoaderC* loader) {
  reserve_for_chunk(loader);
  const u32 next = read_chunk_records(loader, "Load Controller", DamagedRecord::stop,
                                      [&](u32 id, u32 version) -> u32 {
    if (version != CONTROLLER_CHUNK_VERSION) {
      return CHUNK_OK;
    }
    if (id == CHUNK_CONTROLLER_HEADER) {
      std::uint8_t header[4] = {};
      const u32 result = loader->read(header, sizeof(header));
      if (result != CHUNK_OK) {
        return result;
      }
      // The getters evaluate into arrays of MAX_CHANNELS floats, so a larger count would write
      // past their end.
      if (header[0] > ValueKeyC::MAX_CHANNELS) {
        char text[80];
        std::snprintf(text, sizeof(text), "Load Controller: %d channels are not supported.",
                      header[0]);
        loader->add_error(text);
        return CHUNK_READ_ERROR;
      }
      channels_ = header[0];
      type_ = header[1];
      before_mode_ = header[2];
      after_mode_ = header[3];
      keys_.widen(channels_);
      return CHUNK_OK;
    }
    if (id != CHUNK_VALUE_KEY && id != CHUNK_FILE_KEY) {
      return CHUNK_OK;
    }
    return load_key_record(loader, id);
  });
  // The table grew key by key; what it holds now is what it keeps.
  keys_.shrink_to_fit();
  if (next != CHUNK_END) {
    return next;
  }
  if (!keys_match_type()) {
    loader->add_error("Load Controller: a key does not match the controller's type.");
    return CHUNK_READ_ERROR;
  }
  // Tangents are computed from neighbouring rows, so the rows have to be in time order first.
  sort_keys();
  update_tangents();
  return CHUNK_OK;
}
