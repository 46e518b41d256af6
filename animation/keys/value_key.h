// The key of number controllers: one to four float channels with their in- and
// out-tangents, per-key easing and the Kochanek-Bartels shape (tension, continuity,
// bias). ControllerC creates, evaluates and owns these keys.
#pragma once

#include "animation/keys/key.h"

class ValueKeyC : public KeyC {
 public:
  static constexpr int MAX_CHANNELS = 4;

  ValueKeyC();
  explicit ValueKeyC(RestorableC* origin);
  // channels must be 0 to MAX_CHANNELS; every value and tangent starts at 0.
  explicit ValueKeyC(int channels);

  // Null when channels is outside 0..MAX_CHANNELS or memory runs out.
  static ValueKeyC* create_new(int channels);

  ValueKeyC* create() override;
  ValueKeyC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual float get_ease_in();                       // 23
  virtual float get_ease_out();                      // 24
  virtual float get_tension();                       // 25
  virtual float get_continuity();                    // 26
  virtual float get_bias();                          // 27
  virtual void set_ease_in(float ease);              // 28
  virtual void set_ease_out(float ease);             // 29
  virtual void set_tension(float tension);           // 30
  virtual void set_continuity(float continuity);     // 31
  virtual void set_bias(float bias);                 // 32
  virtual void get_value(float* out);                // 33 one float per channel
  virtual void set_value(const float* in);           // 34
  virtual void get_in_tangent(float* out);           // 35
  virtual void set_in_tangent(const float* in);      // 36
  virtual void get_out_tangent(float* out);          // 37
  virtual void set_out_tangent(const float* in);     // 38

  // Non-virtual reads for evaluation. Each array holds MAX_CHANNELS floats; the
  // entries past channel_count() are always 0, so a reader may take any channel
  // below MAX_CHANNELS.
  int channel_count() const { return channels_; }
  const float* values() const { return values_; }
  const float* in_tangents() const { return in_tangents_; }
  const float* out_tangents() const { return out_tangents_; }
  float ease_in() const { return ease_in_; }
  float ease_out() const { return ease_out_; }
  float tension() const { return tension_; }
  float continuity() const { return continuity_; }
  float bias() const { return bias_; }

 protected:
  ~ValueKeyC() override = default;

 private:
  void copy_fields(const ValueKeyC& source);

  // Fixed storage for the largest channel count: no allocation per key and no way to
  // index past the array for any channel count a key can have.
  float values_[MAX_CHANNELS] = {};
  float in_tangents_[MAX_CHANNELS] = {};
  float out_tangents_[MAX_CHANNELS] = {};
  int channels_ = 0;
  float ease_in_ = 0.0f;
  float ease_out_ = 0.0f;
  float tension_ = 0.0f;
  float continuity_ = 0.0f;
  float bias_ = 0.0f;
};
