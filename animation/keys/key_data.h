// The fields of value keys and file keys besides time and flags, as plain values: what
// a key object keeps while no controller holds it, what a controller's key table hands
// out and takes back for one key, and what the stored key records carry. The record
// readers and writers here are the only code that knows the records' bytes.
#pragma once

#include "animation/keys/key.h"

class FileHandleC;

inline constexpr int KEY_MAX_CHANNELS = 4;

// A channel count as keys and key tables hold it: below 0 as 0, past the maximum as it.
constexpr int clamp_key_channels(int channels) {
  return channels < 0 ? 0 : (channels > KEY_MAX_CHANNELS ? KEY_MAX_CHANNELS : channels);
}

// The per-key shape of a value key: easing on both sides and the Kochanek-Bartels
// tension, continuity and bias.
enum KeyShapeField : int {
  SHAPE_EASE_IN,
  SHAPE_EASE_OUT,
  SHAPE_TENSION,
  SHAPE_CONTINUITY,
  SHAPE_BIAS,
  SHAPE_FIELD_COUNT
};

struct ValueKeyDataC {
  int channels = 0;  // 0 to KEY_MAX_CHANNELS
  // Entries past channels stay 0, so a reader may take any channel below the maximum.
  float values[KEY_MAX_CHANNELS] = {};
  float in_tangents[KEY_MAX_CHANNELS] = {};
  float out_tangents[KEY_MAX_CHANNELS] = {};
  float shape[SHAPE_FIELD_COUNT] = {};
};

struct FileKeyDataC {
  i32 time_offset = 0;
  float time_scale = 1.0f;
  FileHandleC* file = nullptr;  // not owned
};

// A value key record for a key of data.channels channels. A record of a newer version
// is read as nothing (the key keeps its fields); a record with more channels than the
// key is an error with a message. time, flags and data change only when the whole
// record was read; stored channels below data.channels leave the rest as they were.
u32 read_value_key_record(ChunkLoaderC* loader, i32& time, u32& flags, ValueKeyDataC& data);
u32 write_value_key_record(ChunkSaverC* saver, i32 time, u32 flags, const ValueKeyDataC& data);

// A file key record. file_index receives the stored file-list index (-1 for none); the
// caller registers the patch for the place where it keeps the file. Only version 2 is
// read; any other version leaves everything as it was.
u32 read_file_key_record(ChunkLoaderC* loader, i32& time, u32& flags, FileKeyDataC& data,
                         i32& file_index);
u32 write_file_key_record(ChunkSaverC* saver, i32 time, u32 flags, const FileKeyDataC& data);
