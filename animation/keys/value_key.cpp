/*
 * Implements a number key that works the same whether it stands alone or belongs to a controller's
 * table. Every access first asks in_table(): a bound key reads and writes its table row, a free
 * one its own data_, so the accessors, copying, saving and loading never depend on where the
 * fields live. Saving and loading go through two free functions that turn time, flags and a
 * ValueKeyDataC into a packed record and back, with no key object needed. Tangents are not part of
 * that record.
 */
#include "animation/keys/value_key.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "animation/keys/key_table.h"

namespace {

// The reader accepts this version and every lower one with a single layout, so a change of layout
// needs a version branch in read_value_key_record too.
constexpr std::uint8_t VALUE_KEY_RECORD_VERSION = 2;

// Numbers the parts as KeyTableC::part does (0 values, 1 in-tangents, 2 out-tangents), so one Part
// value selects the same floats in either storage.
float* part_of(ValueKeyDataC& data, int part) {
  return part == 0 ? data.values : part == 1 ? data.in_tangents : data.out_tangents;
}

}  // namespace

ValueKeyC::ValueKeyC() { flags_ = KEY_LINEAR; }

ValueKeyC::ValueKeyC(RestorableC* origin) : KeyC(origin) { flags_ = KEY_LINEAR; }

ValueKeyC::ValueKeyC(int channels) : ValueKeyC() {
  data_.channels = clamp_key_channels(channels);
}

// A count out of range is refused here with null, before the constructor would pass it to
// clamp_key_channels; 0 is accepted.
ValueKeyC* ValueKeyC::create_new(int channels) {
  if (channels < 0 || channels > MAX_CHANNELS) {
    return nullptr;
  }
  return new (std::nothrow) ValueKeyC(channels);
}

ValueKeyC* ValueKeyC::create() { return new (std::nothrow) ValueKeyC(); }

ValueKeyC* ValueKeyC::create(RestorableC* origin) { return new (std::nothrow) ValueKeyC(origin); }

// data_.channels must not be read directly while the key is bound, since only the row's count is
// current then.
int ValueKeyC::channel_count() const {
  return in_table() ? table()->channels(row()) : data_.channels;
}

ValueKeyDataC ValueKeyC::data() const {
  return in_table() ? table()->value_data(row()) : data_;
}

void ValueKeyC::set_data(const ValueKeyDataC& data) {
  if (in_table()) {
    table()->set_value_data(row(), data);
  } else {
    data_ = data;
  }
}

void ValueKeyC::copy(RestorableC* source) {
  // A null source or one of another class fails the cast and leaves this key unchanged.
  const auto* key = dynamic_cast<ValueKeyC*>(source);
  if (key != nullptr && key != this) {
    put_flags(key->flags());
    put_time(key->time());
    set_data(key->data());
  }
}

void ValueKeyC::restore(RestorableC* source) { copy(source); }

float ValueKeyC::shape(KeyShapeField field) const {
  return in_table() ? table()->shape(row(), field) : data_.shape[field];
}

void ValueKeyC::set_shape(KeyShapeField field, float value) {
  if (in_table()) {
    table()->set_shape(row(), field, value);
  } else {
    data_.shape[field] = value;
  }
}

// Copies only the key's own channels, so out needs channel_count() floats even when the table's
// runs are wider. The const_cast only lets part_of serve both directions; nothing is written
// through it here.
void ValueKeyC::read_part(Part part, float* out) const {
  const int channels = channel_count();
  const float* from = in_table() ? table()->part(row(), part)
                                 : part_of(const_cast<ValueKeyDataC&>(data_), part);
  for (int i = 0; i < channels; ++i) {
    out[i] = from[i];
  }
}

void ValueKeyC::write_part(Part part, const float* in) {
  const int channels = channel_count();
  float* to = in_table() ? table()->part(row(), part) : part_of(data_, part);
  // Stopping at the key's own count keeps the row's entries past it at 0, as the table requires.
  for (int i = 0; i < channels; ++i) {
    to[i] = in[i];
  }
}

float ValueKeyC::get_ease_in() { return shape(SHAPE_EASE_IN); }
float ValueKeyC::get_ease_out() { return shape(SHAPE_EASE_OUT); }
float ValueKeyC::get_tension() { return shape(SHAPE_TENSION); }
float ValueKeyC::get_continuity() { return shape(SHAPE_CONTINUITY); }
float ValueKeyC::get_bias() { return shape(SHAPE_BIAS); }
void ValueKeyC::set_ease_in(float ease) { set_shape(SHAPE_EASE_IN, ease); }
void ValueKeyC::set_ease_out(float ease) { set_shape(SHAPE_EASE_OUT, ease); }
void ValueKeyC::set_tension(float tension) { set_shape(SHAPE_TENSION, tension); }
void ValueKeyC::set_continuity(float continuity) { set_shape(SHAPE_CONTINUITY, continuity); }
void ValueKeyC::set_bias(float bias) { set_shape(SHAPE_BIAS, bias); }
void ValueKeyC::get_value(float* out) { read_part(VALUES, out); }
void ValueKeyC::set_value(const float* in) { write_part(VALUES, in); }
void ValueKeyC::get_in_tangent(float* out) { read_part(IN_TANGENTS, out); }
void ValueKeyC::set_in_tangent(const float* in) { write_part(IN_TANGENTS, in); }
void ValueKeyC::get_out_tangent(float* out) { read_part(OUT_TANGENTS, out); }
void ValueKeyC::set_out_tangent(const float* in) { write_part(OUT_TANGENTS, in); }

u32 ValueKeyC::save(ChunkSaverC* saver) {
  return write_value_key_record(saver, time(), flags(), data());
}

u32 ValueKeyC::load(ChunkLoaderC* loader) {
  i32 time = this->time();
  u32 flags = this->flags();
  // Starting from the current data matters: its channel count limits what the record may hold, and
  // its tangents survive because the record has none.
  ValueKeyDataC data = this->data();
  const u32 result = read_value_key_record(loader, time, flags, data);
  if (result == CHUNK_OK) {
    put_time(time);
    put_flags(flags);
    set_data(data);
  }
  return result;
}

// data.channels must lie in 0 to KEY_MAX_CHANNELS, or the copies overrun record. With 3 channels
// the values start at byte 2, the time at 14, the flags at 18 and the shape at 19, 39 bytes in
// all. Fields are packed without padding, hence memcpy.
u32 write_value_key_record(ChunkSaverC* saver, i32 time, u32 flags, const ValueKeyDataC& data) {
  // version, channels, values, time, flag byte, five shape floats
  std::uint8_t record[2 + KEY_MAX_CHANNELS * 4 + 5 + SHAPE_FIELD_COUNT * 4];
  const int channels = data.channels;
  record[0] = VALUE_KEY_RECORD_VERSION;
  record[1] = static_cast<std::uint8_t>(channels);
  std::size_t at = 2;
  std::memcpy(record + at, data.values, channels * sizeof(float));
  at += channels * sizeof(float);
  std::memcpy(record + at, &time, sizeof(time));
  at += sizeof(time);
  // Only the low eight flag bits are stored, and KEY_EDITOR is left out.
  record[at++] = static_cast<std::uint8_t>(flags & 0xFF & ~KEY_EDITOR);
  std::memcpy(record + at, data.shape, sizeof(data.shape));
  at += sizeof(data.shape);
  return saver->write(record, static_cast<u32>(at));
}

u32 read_value_key_record(ChunkLoaderC* loader, i32& time, u32& flags, ValueKeyDataC& data) {
  std::uint8_t head[2] = {};
  u32 result = loader->read(head, 1);
  // For a higher version the result is still CHUNK_OK, with only the version byte read and the
  // caller's fields untouched.
  if (result != CHUNK_OK || head[0] > VALUE_KEY_RECORD_VERSION) {
    return result;
  }
  result = loader->read(head + 1, 1);
  if (result != CHUNK_OK) {
    return result;
  }
  const int channels = head[1];
  // Fewer stored channels are accepted and leave the remaining values as they were. This test also
  // bounds the read into rest, as long as data.channels is at most KEY_MAX_CHANNELS.
  if (channels > data.channels) {
    char text[96];
    std::snprintf(text, sizeof(text), "Load Key: %d channels stored for a key of %d.",
                  channels, data.channels);
    loader->add_error(text);
    return CHUNK_READ_ERROR;
  }
  std::uint8_t rest[KEY_MAX_CHANNELS * 4 + 5 + SHAPE_FIELD_COUNT * 4];
  const std::size_t length = channels * sizeof(float) + 5 + sizeof(data.shape);
  result = loader->read(rest, static_cast<u32>(length));
  if (result != CHUNK_OK) {
    return result;
  }
  // The outputs are assigned only once the whole record has been read, so a failed read changes
  // none of them.
  std::memcpy(data.values, rest, channels * sizeof(float));
  std::size_t at = channels * sizeof(float);
  std::memcpy(&time, rest + at, sizeof(time));
  at += sizeof(time);
  flags = rest[at++];
  std::memcpy(data.shape, rest + at, sizeof(data.shape));
  return CHUNK_OK;
}
