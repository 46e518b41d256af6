/*
 * Keeps one string as a parameter's value and passes it between callers, other text parameters and
 * chunks. Setting it notifies the parent, while copy, restore and load replace it directly. save
 * writes a base chunk followed by a text chunk, and load tells the two apart by id.
 */
#include "animation/params/text_param.h"

#include <cstring>
#include <new>

#include "animation/chunk/chunk_records.h"

TextParamC::TextParamC() = default;

TextParamC::TextParamC(RestorableC* origin) : ParameterBaseC(origin) {}

TextParamC::TextParamC(GizmoBaseC* parent, const char* name, const char* value, i32 id, i32 style)
    : ParameterBaseC(parent, name, id, style, false), value_(value != nullptr ? value : "") {}

TextParamC* TextParamC::create_new(GizmoBaseC* parent, const char* name, const char* value, i32 id,
                                   i32 style) {
  return new (std::nothrow) TextParamC(parent, name, value, id, style);
}

TextParamC* TextParamC::create() { return new (std::nothrow) TextParamC(); }

TextParamC* TextParamC::create(RestorableC* origin) {
  return new (std::nothrow) TextParamC(origin);
}

void TextParamC::copy(RestorableC* source) {
  // The cast gives null for a null source or another parameter type, and then not even the base
  // fields change.
  if (auto* parameter = dynamic_cast<TextParamC*>(source)) {
    ParameterBaseC::copy(parameter);
    value_ = parameter->value_;
  }
}

void TextParamC::restore(RestorableC* source) {
  if (auto* parameter = dynamic_cast<TextParamC*>(source)) {
    ParameterBaseC::restore(parameter);
    value_ = parameter->value_;
  }
}

u32 TextParamC::save(ChunkSaverC* saver) {
  WriteStatus status;
  status.keep(save_base_chunk(saver, false));
  status.keep(saver->begin_chunk(PARAM_CHUNK_TEXT, PARAM_CHUNK_VERSION));
  // Only the stored text is cut: of 1500 characters the first 1024 are written, which with a
  // terminator fit load's 1025-byte buffer.
  status.keep(saver->write_string(value_.substr(0, TEXT_PARAM_MAX_LENGTH).c_str()));
  status.keep(saver->end_chunk());
  return status.get();
}

u32 TextParamC::load(ChunkLoaderC* loader) {
  const u32 result = read_chunk_sequence(loader, [&](u32 id, u32 version) -> u32 {
    if (version != PARAM_CHUNK_VERSION) {
      // A chunk of another version counts as success and leaves the parameter as it was.
      return CHUNK_OK;
    }
    if (id == PARAM_CHUNK_BASE) {
      return ParameterBaseC::load(loader);
    }
    if (id == PARAM_CHUNK_TEXT) {
      char text[TEXT_PARAM_MAX_LENGTH + 1];
      const u32 read = loader->read_string(text, sizeof(text));
      // A failed read keeps the previous text.
      if (read == CHUNK_OK) {
        value_ = text;
      }
      return read;
    }
    return CHUNK_OK;
  });
  return load_result(result);
}

i32 TextParamC::get_type() { return PARAM_TYPE_TEXT; }

u32 TextParamC::set_val(i32 time, const char* value) {
  value_ = value != nullptr ? value : "";
  return notify_parent(time);
}

const char* TextParamC::get_val(i32, char* buffer, i32 size) {
  if (buffer != nullptr && size > 0) {
    // One byte is kept for the terminator: with size 4, "hello" becomes "hel", yet the returned
    // pointer still gives the whole text.
    const size_t room = static_cast<size_t>(size) - 1;
    const size_t length = value_.size() < room ? value_.size() : room;
    std::memcpy(buffer, value_.data(), length);
    buffer[length] = '\0';
  }
  return value_.c_str();
}
