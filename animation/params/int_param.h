// IntParamC: an integer parameter with an optional range, an editing step and a
// sorted list of value labels (the choices of a blend mode, a drawing mode...).
// Animated integers step from key to key (their controller's keys hold).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "animation/params/value_param.h"

struct IntParamTraits : ScalarChannels<i32> {
  using Value = i32;
  using Scalar = i32;
  static constexpr i32 kType = PARAM_TYPE_INT;
  static constexpr bool kRanged = true;
  static constexpr i32 kIncrement = 1;
  static i32 initial() { return 0; }
  static void evaluate(ControllerC* controller, i32 time, i32& value) {
    controller->get_int(&value, time);
  }
};

class IntParamC : public ValueParamC<IntParamC, IntParamTraits> {
 public:
  IntParamC();
  explicit IntParamC(RestorableC* origin);
  IntParamC(GizmoBaseC* parent, const char* name, i32 value, i32 id, i32 style, bool animatable,
            i32 min, i32 max, i32 increment);

  static IntParamC* create_new(GizmoBaseC* parent, const char* name, i32 value, i32 id, i32 style,
                               bool animatable, i32 min, i32 max, i32 increment);

  IntParamC* create() override;
  IntParamC* create(RestorableC* origin) override;

  virtual void set_min_max(i32 min, i32 max);                  // 37
  virtual i32 get_min();                                       // 38
  virtual i32 get_max();                                       // 39
  virtual void clear_labels();                                 // 40
  virtual void add_label(i32 value, const std::string& name);  // 41
  virtual void add_label(i32 value, const char* name);         // 42
  virtual i32 get_label_count();                               // 43
  // Null for an index the list does not have.
  virtual const char* get_label_name(i32 index);  // 44
  // 0 for an index the list does not have.
  virtual i32 get_label_value(i32 index);           // 45
  virtual void remove_label(i32 value);             // 46
  virtual u32 set_val(i32 time, const i32* value);  // 47
  virtual void get_val(i32 time, i32* value);       // 48

 protected:
  ~IntParamC() override = default;

 private:
  friend class ValueParamC<IntParamC, IntParamTraits>;
  using Label = std::pair<i32, std::string>;

  // The labels travel with the value: copied, and stored as one record each after the
  // value's record.
  void copy_extra(IntParamC* source);
  void save_extra(ChunkSaverC* saver, WriteStatus& status);
  u32 load_extra(ChunkLoaderC* loader, u32 id);
  void finish_load();
  // Adds a batch of labels as if add_label had been called for each in order, in
  // n log n: a document may hold any number of label records.
  void merge_labels(std::vector<Label> added);

  std::vector<Label> labels_;  // sorted by value, values unique
  std::vector<Label> loaded_labels_;  // the labels read by the load under way
};
