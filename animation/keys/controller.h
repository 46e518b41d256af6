// The animation track of one parameter: time-sorted keys and the out-of-range modes.
// Number controllers turn a time in ticks into one to four floats (Kochanek-Bartels
// Hermite segments, easing, linear and hold segments); file controllers pick the file
// in force and the local time inside it. Parameters own one controller each. The keys'
// fields live in the controller's key table; key objects are made only for the keys
// callers ask for.
#pragma once

#include <cstddef>

#include "animation/keys/key.h"
#include "animation/keys/key_table.h"

class ColorC;
class Vector2C;
class Vector3C;
class FileHandleC;
class FileKeyC;
class ValueKeyC;

// Controller value types; the number fixes the channel count and the key class.
inline constexpr i32 CONTROLLER_NONE = 0;
inline constexpr i32 CONTROLLER_INT = 1;
inline constexpr i32 CONTROLLER_FLOAT = 2;
inline constexpr i32 CONTROLLER_VECTOR2 = 3;
inline constexpr i32 CONTROLLER_VECTOR3 = 4;
inline constexpr i32 CONTROLLER_COLOR = 5;
inline constexpr i32 CONTROLLER_FILE = 6;

// Out-of-range modes before the first and after the last key. Any value other than
// repeat and loop holds the end key's value.
inline constexpr i32 RANGE_HOLD = 1;
inline constexpr i32 RANGE_REPEAT = 2;
inline constexpr i32 RANGE_LOOP = 3;  // repeat, with tangents continuous across the seam

class ControllerC : public RestorableC {
 public:
  ControllerC();
  // Restore data: its keys are shared with the controller it is taken from.
  explicit ControllerC(RestorableC* origin);
  explicit ControllerC(i32 type);

  static ControllerC* create_new(i32 type);

  ControllerC* create() override;
  ControllerC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual i32 get_key_count();                                      // 16
  virtual KeyC* get_key(i32 index);                                 // 17 null when out of range
  virtual void delete_key(i32 index);                               // 18 out of range: nothing
  virtual KeyC* get_key_at_time(i32 time);                          // 19
  virtual KeyC* add_key(i32 time);                                  // 20
  virtual void set_before_mode(i32 mode);                           // 21
  virtual void set_after_mode(i32 mode);                            // 22
  virtual i32 get_before_mode();                                    // 23
  virtual i32 get_after_mode();                                     // 24
  virtual void sort_keys();                                         // 25
  virtual void update_tangents();                                   // 26
  virtual void get_file(FileHandleC** file, i32* local_time, i32 time);  // 27
  virtual void get_color(ColorC& out, i32 time);                    // 28
  virtual void get_vector3(Vector3C& out, i32 time);                // 29
  virtual void get_vector2(Vector2C& out, i32 time);                // 30
  virtual void get_float(float* out, i32 time);                     // 31
  virtual void get_int(i32* out, i32 time);                         // 32
  virtual void get_value(float* out, i32 time);                     // 33 one float per channel
  virtual i32 get_start_time();                                     // 34
  virtual i32 get_end_time();                                       // 35
  virtual i32 get_type();                                           // 36
  virtual void set_type(i32 type);                                  // 37
  virtual i32 get_channel_count();                                  // 38

  // For building a track from keys read elsewhere: appends a value key at time with
  // the type's default flags and zero values, without sorting or tangents (add_key
  // does both for every key, which costs the square of the count); the caller ends
  // with sort_keys and update_tangents. Null for a file controller or without memory.
  ValueKeyC* append_value_key(i32 time);
  // add_key for a key after every key the track has, leaving the track exactly as
  // add_key would, in time that does not grow with the track: the keys need no sort and
  // only the tangents near the two ends can change. Any other time, or a track whose
  // changes are being recorded, goes through add_key itself.
  KeyC* add_key_after_last(i32 time);
  // True when every key is of the class the type needs (value keys for numbers, file
  // keys for files).
  bool keys_match_type() const;

 protected:
  ~ControllerC() override;

 private:
  // Evaluation reads the key table directly, so it runs only over keys of one known
  // class; a mixed list evaluates like an empty one.
  // The object of a key just appended at row; null, with the row removed again, when
  // there was no room for the key or its object.
  KeyC* object_for_new_row(std::size_t row);
  void evaluate(float* out, i32 time) const;
  u32 load_key_record(ChunkLoaderC* loader, u32 id);
  void reserve_for_chunk(ChunkLoaderC* loader);
  // The tangent pass of update_tangents, run only for the keys before row head and
  // from row tail on, in the order the whole pass takes them.
  void update_tangents_near_ends(std::size_t head, std::size_t tail);
  void kochanek_bartels(std::size_t previous, std::size_t current, std::size_t next);
  void start_tangent(std::size_t first, std::size_t second);
  void end_tangent(std::size_t first, std::size_t second);
  void two_key_tangents(std::size_t first, std::size_t second);
  // Writes a tangent computed for the controller's channels into a key of its own
  // channel count.
  void store_tangent(std::size_t row, int which, const float* tangent);

  KeyTableC keys_;
  i32 before_mode_ = RANGE_HOLD;
  i32 after_mode_ = RANGE_HOLD;
  i32 channels_ = 0;
  i32 type_ = CONTROLLER_NONE;
};
