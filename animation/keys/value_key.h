// The key of number controllers: one to four float channels with their in- and
// out-tangents, per-key easing and the Kochanek-Bartels shape (tension, continuity,
// bias). ControllerC creates, evaluates and owns these keys; while a key is in a
// controller its fields live in the controller's key table.
#pragma once

#include "animation/keys/key.h"
#include "animation/keys/key_data.h"

class ValueKeyC : public KeyC {
 public:
  static constexpr int MAX_CHANNELS = KEY_MAX_CHANNELS;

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

  int channel_count() const;
  // Every field besides time and flags, wherever the key keeps them.
  ValueKeyDataC data() const;

 protected:
  ~ValueKeyC() override = default;

 private:
  friend class KeyTableC;
  enum Part : int { VALUES, IN_TANGENTS, OUT_TANGENTS };

  void set_data(const ValueKeyDataC& data);
  float shape(KeyShapeField field) const;
  void set_shape(KeyShapeField field, float value);
  void read_part(Part part, float* out) const;
  void write_part(Part part, const float* in);

  ValueKeyDataC data_;  // used only while the key is on its own
};
