// TextParamC: a text parameter (never animated, no controller). Stored texts are at
// most 1024 characters.
#pragma once

#include <string>

#include "animation/params/parameter_base.h"

inline constexpr u32 TEXT_PARAM_MAX_LENGTH = 1024;

class TextParamC : public ParameterBaseC {
 public:
  TextParamC();
  explicit TextParamC(RestorableC* origin);
  TextParamC(GizmoBaseC* parent, const char* name, const char* value, i32 id, i32 style);

  static TextParamC* create_new(GizmoBaseC* parent, const char* name, const char* value, i32 id,
                                i32 style);

  TextParamC* create() override;
  TextParamC* create(RestorableC* origin) override;
  void copy(RestorableC* source) override;
  void restore(RestorableC* source) override;
  u32 save(ChunkSaverC* saver) override;
  u32 load(ChunkLoaderC* loader) override;

  i32 get_type() override;

  // Replaces the text (null counts as empty), then notifies the parent.
  virtual u32 set_val(i32 time, const char* value);  // 37
  // Copies the text into buffer (when not null) cut to size - 1 characters and
  // always terminated, and returns the stored text.
  virtual const char* get_val(i32 time, char* buffer, i32 size);  // 38

 protected:
  ~TextParamC() override = default;

 private:
  std::string value_;
};
