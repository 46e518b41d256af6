#include "animation/keys/controller.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <typeinfo>

#include "animation/chunk/chunk_records.h"
#include "animation/keys/file_key.h"
#include "animation/keys/value_key.h"
#include "animation/math/color.h"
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

bool wraps(i32 mode) { return mode == RANGE_REPEAT || mode == RANGE_LOOP; }

// Moves time into [start, end] for the repeating modes. The remainder takes the sign
// of the dividend; 64-bit arithmetic keeps every i32 input free of overflow.
i32 wrap_before(std::int64_t time, std::int64_t start, std::int64_t end) {
  return static_cast<i32>(end + (time - start) % (end - start));
}
i32 wrap_after(std::int64_t time, std::int64_t start, std::int64_t end) {
  return static_cast<i32>(start + (time - start) % (end - start));
}

// Truncation toward zero that stays defined for values outside the i32 range.
i32 truncate_to_i32(float value) {
  if (std::isnan(value)) {
    return 0;
  }
  if (value <= -2147483648.0f) {
    return std::numeric_limits<i32>::min();
  }
  if (value >= 2147483648.0f) {
    return std::numeric_limits<i32>::max();
  }
  return static_cast<i32>(value);
}

float ease(float u, float a, float b) {
  if (u == 0.0f || u == 1.0f) {
    return u;
  }
  const float s = a + b;
  if (s == 0.0f) {
    return u;
  }
  if (s > 1.0f) {
    a = a / s;
    b = b / s;
  }
  const float k = 1.0f / (2.0f - a - b);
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

ControllerC::ControllerC() = default;

ControllerC::ControllerC(RestorableC* origin) : RestorableC(origin) {}

ControllerC::ControllerC(i32 type) {
  type_ = type;
  const int channels = channels_of_type(type);
  if (channels >= 0) {
    channels_ = channels;
  }
}

ControllerC::~ControllerC() {
  if (owns_keys()) {
    keys_.release_all();
  }
}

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
  keys_.copy_from(controller->keys_, owns_keys());
  refresh_key_index();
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
  refresh_key_index();
}

bool ControllerC::keys_match_type() const {
  return type_ == CONTROLLER_FILE ? all_file_keys_ : all_value_keys_;
}

void ControllerC::refresh_key_index() {
  all_value_keys_ = true;
  all_file_keys_ = true;
  keys_.refresh_times();
  for (KeyC* key : keys_) {
    note_key_class(key);
  }
}

void ControllerC::note_key_class(KeyC* key) {
  // The exact classes first: a dynamic_cast per key was most of a document's load time.
  const std::type_info& type = typeid(*key);
  const bool value = type == typeid(ValueKeyC) ||
                     (type != typeid(FileKeyC) && dynamic_cast<ValueKeyC*>(key) != nullptr);
  const bool file = !value && (type == typeid(FileKeyC) || dynamic_cast<FileKeyC*>(key) != nullptr);
  all_value_keys_ = all_value_keys_ && value;
  all_file_keys_ = all_file_keys_ && file;
}

const ValueKeyC& ControllerC::value_key(std::size_t index) const {
  return *static_cast<const ValueKeyC*>(keys_[index]);
}

const FileKeyC& ControllerC::file_key(std::size_t index) const {
  return *static_cast<const FileKeyC*>(keys_[index]);
}

i32 ControllerC::get_key_count() { return static_cast<i32>(keys_.size()); }

KeyC* ControllerC::get_key(i32 index) { return keys_.at(index); }

void ControllerC::delete_key(i32 index) {
  keys_.remove(index, get_undo(), owns_keys());
  refresh_key_index();
}

KeyC* ControllerC::get_key_at_time(i32 time) { return keys_.find_time(time); }

KeyC* ControllerC::add_key(i32 time) {
  KeyC* key = nullptr;
  if (type_ == CONTROLLER_FILE) {
    FileKeyC* file_key = FileKeyC::create_new();
    if (file_key == nullptr) {
      return nullptr;
    }
    // The new key continues the file in force at its time.
    const KeyC* in_force = keys_.empty() ? nullptr : keys_[keys_.locate(time)];
    if (const auto* previous = dynamic_cast<const FileKeyC*>(in_force); previous != nullptr) {
      file_key->set_file(previous->file());
      file_key->set_time_scale(previous->time_scale());
    }
    file_key->set_time_offset(0);
    key = file_key;
  } else {
    ValueKeyC* value_key = ValueKeyC::create_new(channels_);
    if (value_key == nullptr) {
      return nullptr;
    }
    float value[ValueKeyC::MAX_CHANNELS] = {};
    evaluate(value, time);
    value_key->set_value(value);
    key = value_key;
  }
  key->set_time(time);
  key->set_flags(type_ == CONTROLLER_INT ? KEY_HOLD
                 : type_ == CONTROLLER_FILE ? KEY_FILE
                                            : KEY_SMOOTH);
  keys_.append(key);
  note_key_class(key);
  sort_keys();
  update_tangents();
  if (UndoRecorderC* undo = get_undo(); undo != nullptr) {
    undo->take_added_or_removed(key, UNDO_ADDED);
  }
  return key;
}

ValueKeyC* ControllerC::append_value_key(i32 time) {
  if (type_ == CONTROLLER_FILE) {
    return nullptr;
  }
  ValueKeyC* key = ValueKeyC::create_new(channels_);
  if (key == nullptr) {
    return nullptr;
  }
  key->set_time(time);
  key->set_flags(type_ == CONTROLLER_INT ? KEY_HOLD : KEY_SMOOTH);
  keys_.append(key);
  note_key_class(key);
  return key;
}

void ControllerC::set_before_mode(i32 mode) { before_mode_ = mode; }
void ControllerC::set_after_mode(i32 mode) { after_mode_ = mode; }
i32 ControllerC::get_before_mode() { return before_mode_; }
i32 ControllerC::get_after_mode() { return after_mode_; }

void ControllerC::sort_keys() {
  // Sorting changes no key's class: only the times need reading again.
  keys_.sort();
}

void ControllerC::evaluate(float* out, i32 time) const {
  const int channels = channels_;
  const std::size_t count = keys_.size();
  if (count == 0 || !all_value_keys_ || keys_.times().size() != count) {
    for (int j = 0; j < channels; ++j) {
      out[j] = 0.0f;
    }
    return;
  }
  const ValueKeyC& first = value_key(0);
  if (count == 1) {
    copy_values(out, first.values(), channels);
    return;
  }
  const ValueKeyC& last = value_key(count - 1);
  const i32 start = first.time();
  const i32 end = last.time();
  // With first and last key at one time there is no period to repeat: the modes
  // then hold the end keys like mode 1.
  if (time < start) {
    if (!wraps(before_mode_) || end <= start) {
      copy_values(out, first.values(), channels);
      return;
    }
    time = wrap_before(time, start, end);
  } else if (time >= end) {
    if (!wraps(after_mode_) || end <= start) {
      copy_values(out, last.values(), channels);
      return;
    }
    time = wrap_after(time, start, end);
  }
  if (start >= time) {
    copy_values(out, first.values(), channels);
    return;
  }
  if (end <= time) {
    copy_values(out, last.values(), channels);
    return;
  }
  const std::size_t at = keys_.locate(time);
  const ValueKeyC& previous = value_key(at);
  const ValueKeyC& next = value_key(at + 1);
  const float* p = previous.values();
  if ((previous.flags() & KEY_HOLD) != 0) {
    copy_values(out, p, channels);
    return;
  }
  const float span = static_cast<float>(static_cast<std::int64_t>(next.time()) - previous.time());
  const float offset = static_cast<float>(static_cast<std::int64_t>(time) - previous.time());
  const float u = ease(offset / span, previous.ease_out(), next.ease_in());
  const float* n = next.values();
  if ((previous.flags() & KEY_LINEAR) != 0 && (next.flags() & (KEY_LINEAR | KEY_HOLD)) != 0) {
    for (int j = 0; j < channels; ++j) {
      out[j] = p[j] + u * (n[j] - p[j]);
    }
    return;
  }
  const float u2 = u * u;
  const float u3 = u2 * u;
  const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
  const float h2 = -2.0f * u3 + 3.0f * u2;
  const float h3 = u3 - 2.0f * u2 + u;
  const float h4 = u3 - u2;
  const float* p_out = previous.out_tangents();
  const float* n_in = next.in_tangents();
  for (int j = 0; j < channels; ++j) {
    out[j] = h1 * p[j] + h2 * n[j] + h3 * p_out[j] + h4 * n_in[j];
  }
}

void ControllerC::get_value(float* out, i32 time) { evaluate(out, time); }

void ControllerC::get_file(FileHandleC** file, i32* local_time, i32 time) {
  const std::size_t count = keys_.size();
  if (count == 0 || !all_file_keys_ || keys_.times().size() != count) {
    *file = nullptr;
    *local_time = 0;
    return;
  }
  std::size_t chosen = 0;
  if (count > 1) {
    const i32 start = keys_.front()->time();
    const i32 end = keys_.back()->time();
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
  const FileKeyC& key = file_key(chosen);
  *file = key.file();
  const std::int64_t local = static_cast<std::int64_t>(time) - key.time() + key.time_offset();
  *local_time = truncate_to_i32(static_cast<float>(local) * key.time_scale());
}

void ControllerC::get_color(ColorC& out, i32 time) {
  float value[ValueKeyC::MAX_CHANNELS] = {};
  evaluate(value, time);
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

i32 ControllerC::get_start_time() { return keys_.empty() ? 0 : keys_.front()->time(); }

i32 ControllerC::get_end_time() { return keys_.empty() ? 0 : keys_.back()->time(); }

i32 ControllerC::get_type() { return type_; }

void ControllerC::set_type(i32 type) {
  type_ = type;
  const int channels = channels_of_type(type);
  if (channels >= 0) {
    channels_ = channels;
  }
}

i32 ControllerC::get_channel_count() { return channels_; }

void ControllerC::update_tangents() {
  // Callers that moved key times themselves run this afterwards; it also brings the
  // search index up to date.
  keys_.refresh_times();
  const std::size_t count = keys_.size();
  if (count < 2 || type_ == CONTROLLER_FILE || !all_value_keys_) {
    return;
  }
  UndoRecorderC* undo = get_undo();
  std::vector<UndoRecorderC*> previous_recorders;
  if (undo != nullptr) {
    previous_recorders.reserve(count);
    for (KeyC* key : keys_) {
      previous_recorders.push_back(key->begin_change(undo));
    }
  }
  const int n = static_cast<int>(count);
  auto smooth = [this](int i) { return (keys_[i]->flags() & KEY_SMOOTH) != 0; };
  if (n == 2 && smooth(0) && smooth(1)) {
    two_key_tangents(0, 1);
  } else {
    for (int i = 1; i <= n - 2; ++i) {
      if (smooth(i)) {
        kochanek_bartels(i - 1, i, i + 1);
      }
    }
    for (int i = 0; i <= n - 2; ++i) {
      if (!smooth(i) && smooth(i + 1)) {
        start_tangent(i, i + 1);
      }
    }
    if (before_mode_ == RANGE_LOOP && smooth(0)) {
      kochanek_bartels(n - 2, 0, 1);
    } else if (smooth(0)) {
      start_tangent(0, 1);
    }
    for (int i = 1; i <= n - 1; ++i) {
      if (!smooth(i) && smooth(i - 1)) {
        end_tangent(i - 1, i);
      }
    }
    if (after_mode_ == RANGE_LOOP && smooth(n - 1)) {
      kochanek_bartels(n - 2, n - 1, 1);
    } else if (smooth(n - 1)) {
      end_tangent(n - 2, n - 1);
    }
  }
  if (undo != nullptr) {
    for (std::size_t i = 0; i < count; ++i) {
      keys_[i]->set_undo(previous_recorders[i]);
    }
  }
}

void ControllerC::kochanek_bartels(int previous, int current, int next) {
  const ValueKeyC& p = value_key(previous);
  const ValueKeyC& n = value_key(next);
  auto& c = static_cast<ValueKeyC&>(*keys_[current]);
  const std::int64_t first = keys_.front()->time();
  const std::int64_t last = keys_.back()->time();
  std::int64_t tp = p.time();
  const std::int64_t tc = c.time();
  std::int64_t tn = n.time();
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
    const float tension = c.tension();
    const float continuity = c.continuity();
    const float bias = c.bias();
    const float ac = std::fabs(continuity);
    const float a1 = ac + a - ac * a;
    const float b1 = ac + b - ac * b;
    const float m = (1.0f - tension) * 0.5f;
    const float k1 = m * (1.0f - continuity) * (1.0f + bias) * a1;
    const float k2 = m * (1.0f + continuity) * (1.0f - bias) * a1;
    const float k3 = m * (1.0f + continuity) * (1.0f + bias) * b1;
    const float k4 = m * (1.0f - continuity) * (1.0f - bias) * b1;
    for (int j = 0; j < channels_; ++j) {
      const float d1 = c.values()[j] - p.values()[j];
      const float d2 = n.values()[j] - c.values()[j];
      in[j] = k1 * d1 + k2 * d2;
      out[j] = k3 * d1 + k4 * d2;
    }
  }
  c.set_in_tangent(in);
  c.set_out_tangent(out);
}

void ControllerC::start_tangent(int first, int second) {
  auto& i = static_cast<ValueKeyC&>(*keys_[first]);
  const ValueKeyC& j = value_key(second);
  const float scale = (1.0f - i.tension()) * 0.5f;
  float out[ValueKeyC::MAX_CHANNELS] = {};
  for (int c = 0; c < channels_; ++c) {
    out[c] = scale * (3.0f * (j.values()[c] - i.values()[c]) - j.in_tangents()[c]);
  }
  i.set_out_tangent(out);
}

void ControllerC::end_tangent(int first, int second) {
  const ValueKeyC& i = value_key(first);
  auto& j = static_cast<ValueKeyC&>(*keys_[second]);
  const float scale = -((1.0f - j.tension()) * 0.5f);
  float in[ValueKeyC::MAX_CHANNELS] = {};
  for (int c = 0; c < channels_; ++c) {
    in[c] = scale * (3.0f * (i.values()[c] - j.values()[c]) + i.out_tangents()[c]);
  }
  j.set_in_tangent(in);
}

void ControllerC::two_key_tangents(int first, int second) {
  auto& i = static_cast<ValueKeyC&>(*keys_[first]);
  auto& j = static_cast<ValueKeyC&>(*keys_[second]);
  float out[ValueKeyC::MAX_CHANNELS] = {};
  float in[ValueKeyC::MAX_CHANNELS] = {};
  for (int c = 0; c < channels_; ++c) {
    const float difference = j.values()[c] - i.values()[c];
    out[c] = (1.0f - i.tension()) * difference;
    in[c] = (1.0f - j.tension()) * difference;
  }
  i.set_out_tangent(out);
  j.set_in_tangent(in);
}

u32 ControllerC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(saver->begin_chunk(CHUNK_CONTROLLER_HEADER, CONTROLLER_CHUNK_VERSION));
  const std::uint8_t header[4] = {
      static_cast<std::uint8_t>(channels_), static_cast<std::uint8_t>(type_),
      static_cast<std::uint8_t>(before_mode_), static_cast<std::uint8_t>(after_mode_)};
  status.keep(saver->write(header, sizeof(header)));
  status.keep(saver->end_chunk());
  for (KeyC* key : keys_) {
    const u32 id = (key->flags() & KEY_FILE) != 0 ? CHUNK_FILE_KEY : CHUNK_VALUE_KEY;
    status.keep(saver->begin_chunk(id, CONTROLLER_CHUNK_VERSION));
    status.keep(key->save(saver));
    status.keep(saver->end_chunk());
  }
  return status.get();
}

u32 ControllerC::load(ChunkLoaderC* loader) {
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
      return CHUNK_OK;
    }
    if (id != CHUNK_VALUE_KEY && id != CHUNK_FILE_KEY) {
      return CHUNK_OK;
    }
    KeyC* key = id == CHUNK_VALUE_KEY ? static_cast<KeyC*>(ValueKeyC::create_new(channels_))
                                      : static_cast<KeyC*>(FileKeyC::create_new());
    if (key == nullptr) {
      return CHUNK_READ_ERROR;
    }
    keys_.append(key);
    return key->load(loader);
  });
  refresh_key_index();
  if (next != CHUNK_END) {
    return next;
  }
  if (!keys_match_type()) {
    loader->add_error("Load Controller: a key does not match the controller's type.");
    return CHUNK_READ_ERROR;
  }
  sort_keys();
  update_tangents();
  return CHUNK_OK;
}
