#include "animation/keys/value_key.h"

#include <cstdint>
#include <cstdio>
#include <new>

namespace {

constexpr std::uint8_t VALUE_KEY_RECORD_VERSION = 2;

void copy_channels(float* to, const float* from, int channels) {
  for (int i = 0; i < channels; ++i) {
    to[i] = from[i];
  }
}

}  // namespace

ValueKeyC::ValueKeyC() { flags_ = KEY_LINEAR; }

ValueKeyC::ValueKeyC(RestorableC* origin) : KeyC(origin) { flags_ = KEY_LINEAR; }

ValueKeyC::ValueKeyC(int channels) : ValueKeyC() {
  channels_ = channels < 0 ? 0 : (channels > MAX_CHANNELS ? MAX_CHANNELS : channels);
}

ValueKeyC* ValueKeyC::create_new(int channels) {
  if (channels < 0 || channels > MAX_CHANNELS) {
    return nullptr;
  }
  return new (std::nothrow) ValueKeyC(channels);
}

ValueKeyC* ValueKeyC::create() { return new (std::nothrow) ValueKeyC(); }

ValueKeyC* ValueKeyC::create(RestorableC* origin) { return new (std::nothrow) ValueKeyC(origin); }

void ValueKeyC::copy_fields(const ValueKeyC& source) {
  flags_ = source.flags_;
  time_ = source.time_;
  channels_ = source.channels_;
  for (int i = 0; i < MAX_CHANNELS; ++i) {
    values_[i] = source.values_[i];
    in_tangents_[i] = source.in_tangents_[i];
    out_tangents_[i] = source.out_tangents_[i];
  }
  ease_in_ = source.ease_in_;
  ease_out_ = source.ease_out_;
  tension_ = source.tension_;
  continuity_ = source.continuity_;
  bias_ = source.bias_;
}

void ValueKeyC::copy(RestorableC* source) {
  const auto* key = dynamic_cast<ValueKeyC*>(source);
  if (key != nullptr && key != this) {
    copy_fields(*key);
  }
}

void ValueKeyC::restore(RestorableC* source) { copy(source); }

float ValueKeyC::get_ease_in() { return ease_in_; }
float ValueKeyC::get_ease_out() { return ease_out_; }
float ValueKeyC::get_tension() { return tension_; }
float ValueKeyC::get_continuity() { return continuity_; }
float ValueKeyC::get_bias() { return bias_; }
void ValueKeyC::set_ease_in(float ease) { ease_in_ = ease; }
void ValueKeyC::set_ease_out(float ease) { ease_out_ = ease; }
void ValueKeyC::set_tension(float tension) { tension_ = tension; }
void ValueKeyC::set_continuity(float continuity) { continuity_ = continuity; }
void ValueKeyC::set_bias(float bias) { bias_ = bias; }
void ValueKeyC::get_value(float* out) { copy_channels(out, values_, channels_); }
void ValueKeyC::set_value(const float* in) { copy_channels(values_, in, channels_); }
void ValueKeyC::get_in_tangent(float* out) { copy_channels(out, in_tangents_, channels_); }
void ValueKeyC::set_in_tangent(const float* in) { copy_channels(in_tangents_, in, channels_); }
void ValueKeyC::get_out_tangent(float* out) { copy_channels(out, out_tangents_, channels_); }
void ValueKeyC::set_out_tangent(const float* in) { copy_channels(out_tangents_, in, channels_); }

u32 ValueKeyC::save(ChunkSaverC* saver) {
  const std::uint8_t header[2] = {VALUE_KEY_RECORD_VERSION, static_cast<std::uint8_t>(channels_)};
  u32 result = saver->write(header, sizeof(header));
  if (result == CHUNK_OK && channels_ > 0) {
    result = saver->write(values_, static_cast<u32>(channels_ * sizeof(float)));
  }
  if (result == CHUNK_OK) {
    result = save_key_fields(saver);
  }
  const float shape[5] = {ease_in_, ease_out_, tension_, continuity_, bias_};
  if (result == CHUNK_OK) {
    result = saver->write(shape, sizeof(shape));
  }
  return result;
}

u32 ValueKeyC::load(ChunkLoaderC* loader) {
  std::uint8_t version = 0;
  u32 result = loader->read_value(version);
  if (result != CHUNK_OK || version > VALUE_KEY_RECORD_VERSION) {
    return result;
  }
  std::uint8_t channels = 0;
  result = loader->read_value(channels);
  if (result != CHUNK_OK) {
    return result;
  }
  if (channels > channels_) {
    char text[96];
    std::snprintf(text, sizeof(text), "Load Key: %d channels stored for a key of %d.",
                  channels, channels_);
    loader->add_error(text);
    return CHUNK_READ_ERROR;
  }
  // A record with fewer channels than the key leaves the remaining values at 0.
  float values[MAX_CHANNELS] = {};
  if (channels > 0) {
    result = loader->read(values, static_cast<u32>(channels * sizeof(float)));
  }
  if (result == CHUNK_OK) {
    result = load_key_fields(loader);
  }
  float shape[5] = {};
  if (result == CHUNK_OK) {
    result = loader->read(shape, sizeof(shape));
  }
  if (result != CHUNK_OK) {
    return result;
  }
  copy_channels(values_, values, channels);
  ease_in_ = shape[0];
  ease_out_ = shape[1];
  tension_ = shape[2];
  continuity_ = shape[3];
  bias_ = shape[4];
  return CHUNK_OK;
}
