// When a layer or an effect is active: a sorted list of on/off marks read in pairs,
// [mark 0, mark 1), [mark 2, mark 3) ..., all shifted by an offset in ticks. Every
// layer and every effect owns one.
#pragma once

#include "animation/keys/key.h"
#include "animation/keys/key_list.h"

class TimeSegmentC : public RestorableC {
 public:
  TimeSegmentC();
  // Restore data: the marks are shared with the segment it is taken from.
  explicit TimeSegmentC(RestorableC* origin);

  static TimeSegmentC* create_new();

  TimeSegmentC* create() override;
  TimeSegmentC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  virtual i32 get_offset();                          // 16
  virtual void set_offset(i32 offset);               // 17
  virtual i32 get_key_count();                       // 18
  virtual KeyC* get_key(i32 index);                  // 19 null when out of range
  virtual void delete_key(i32 index);                // 20 out of range: nothing
  virtual i32 get_key_time(i32 index);               // 21 stored time + offset; 0 when out of range
  virtual void set_key_time(i32 index, i32 time);    // 22 out of range: nothing
  virtual KeyC* find_key(i32 time);                  // 23
  virtual KeyC* add_key(i32 time);                   // 24
  virtual void sort_keys();                          // 25
  virtual bool is_active(i32 time);                  // 26

 protected:
  ~TimeSegmentC() override;

 private:
  i32 offset_ = 0;
  KeyListC marks_;
};
