/*
 * Keeps the table of sound library functions and wraps each call to it with a trace. One of the
 * two bind functions fills the table, from a system library or from a module mapped in memory, and
 * the sound_call wrappers then go through it. A wrapper whose entry is null returns a fixed
 * fallback instead of calling. Trace text goes to the debug log and, when KORV_SOUND_TRACE names a
 * file, to that file too.
 */
#include "player/sound/sound_binding.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/debug_log.h"
#include "platform/dynamic_library.h"
#include "player/resources.h"

namespace {

// Shared by the whole program, so a later bind works on the same table.
SoundTableC table;

// Indexed by the library's error code, so the order must not change: code 9 is "File not found".
constexpr const char* kErrorTexts[] = {
    "No errors",
    "Cannot call this command after FSOUND_Init.  Call FSOUND_Close first.",
    "This command failed because FSOUND_Init was not called",
    "Error initializing output device.",
    "The output device is already in use and cannot be reused.",
    "Playing the sound failed.",
    "Soundcard does not support the features needed for this soundsystem (16bit stereo output)",
    "Error setting cooperative level for hardware.",
    "Error creating hardware sound buffer.",
    "File not found",
    "Unknown file format",
    "Error loading file",
    "Not enough memory ",
    "The version number of this file format is not supported",
    "An invalid parameter was passed to this function",
    "Tried to use an EAX command on a non EAX enabled channel or output.",
    "Tried to use an advanced EAX2 command on a non EAX2 enabled channel or output.",
    "Failed to allocate a new channel",
    "Recording not supported on this device",
    "Required Mediaplayer codec is not installed",
};

// The file is opened for appending and closed again for each piece, so what was traced so far
// survives a crash in the library.
void write_trace_file(const char* text) {
  const char* path = std::getenv("KORV_SOUND_TRACE");
  if (path == nullptr || path[0] == '\0') {
    return;
  }
  std::FILE* file = std::fopen(path, "a");
  if (file == nullptr) {
    return;
  }
  std::fputs(text, file);
  std::fclose(file);
}

}  // namespace

SoundTableC& bound_sound_table() { return table; }

bool bind_sound_from_library(void* library) {
  return bind_sound_table(table, [library](const char* name) {
    return korv::find_library_symbol(library, name);
  });
}

bool bind_sound_from_module(void* module) {
  return bind_sound_table(table, [module](const char* name) {
    return find_module_export(module, name);
  });
}

// Only the calls needed to start the library, open a stream and explain a failure are required;
// the wrappers cope with the absence of others.
bool sound_library_bound() {
  return table.init != nullptr && table.get_error != nullptr && table.stream_open != nullptr;
}

// Codes 0 to 19 have a text; negative codes and those from 20 up read "Unknown error".
const char* fsound_error_text(int code) {
  constexpr int count = static_cast<int>(sizeof kErrorTexts / sizeof kErrorTexts[0]);
  return code >= 0 && code < count ? kErrorTexts[code] : "Unknown error";
}

void trace_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // An argument list can be walked only once, so the measuring pass uses a copy and the formatting
  // pass the original.
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) {
    va_end(args);
    return;
  }
  // One byte more than the text for the terminator that vsnprintf writes; the resize below takes
  // it off again.
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  va_end(args);
  text.resize(static_cast<std::size_t>(length));
  korv::debug_log(text.c_str());
  write_trace_file(text.c_str());
}

namespace sound_call {

// The pattern of the wrappers here: the call is traced before it is made, without a line end, so a
// call that never returns is still the last thing logged. The result piece then completes the
// line.
signed char stream_close(FSOUND_STREAM* stream) {
  trace_line("Called: FSOUND_Stream_Close(%p)", static_cast<void*>(stream));
  const signed char result = table.stream_close != nullptr ? table.stream_close(stream) : 0;
  trace_line(" = %d\n", result);
  return result;
}

// The first argument may be a file name or music data in memory, so the trace prints its address
// and never reads it as text.
FSOUND_STREAM* stream_open(const char* name_or_data, unsigned int mode, int length) {
  trace_line("Called: FSOUND_Stream_OpenFile(%p, %d, %d)",
             static_cast<const void*>(name_or_data), static_cast<int>(mode), length);
  FSOUND_STREAM* result =
      table.stream_open != nullptr ? table.stream_open(name_or_data, mode, length) : nullptr;
  trace_line(" = %lld\n", static_cast<long long>(reinterpret_cast<std::intptr_t>(result)));
  return result;
}

int get_error() {
  trace_line("Called: FSOUND_GetError()");
  // Without the call there is no code to report; -1 reads as "Unknown error".
  const int result = table.get_error != nullptr ? table.get_error() : -1;
  trace_line(" = %d\n", result);
  return result;
}

signed char init(int mix_rate, int max_software_channels, unsigned int flags) {
  trace_line("Called: FSOUND_Init(%d, %d, %d)", mix_rate, max_software_channels,
             static_cast<int>(flags));
  const signed char result =
      table.init != nullptr ? table.init(mix_rate, max_software_channels, flags) : 0;
  trace_line(" = %d\n", result);
  return result;
}

void close() {
  // The library's own trace has no result piece here, so the next piece continues
  // this line.
  trace_line("Called: FSOUND_Close()");
  if (table.close != nullptr) {
    table.close();
  }
}

// Falls back to -1, the value MusicC holds when it has no channel.
int stream_play(int channel, FSOUND_STREAM* stream) {
  trace_line("Called: FSOUND_Stream_Play(%d, %p)", channel, static_cast<void*>(stream));
  const int result = table.stream_play != nullptr ? table.stream_play(channel, stream) : -1;
  trace_line(" = %d\n", result);
  return result;
}

signed char stream_set_time(FSOUND_STREAM* stream, int milliseconds) {
  trace_line("Called: FSOUND_Stream_SetTime(%p, %d)", static_cast<void*>(stream), milliseconds);
  const signed char result =
      table.stream_set_time != nullptr ? table.stream_set_time(stream, milliseconds) : 0;
  trace_line(" = %d\n", result);
  return result;
}

int stream_get_time(FSOUND_STREAM* stream) {
  trace_line("Called: FSOUND_Stream_GetTime(%p)", static_cast<void*>(stream));
  const int result = table.stream_get_time != nullptr ? table.stream_get_time(stream) : 0;
  trace_line(" = %d\n", result);
  return result;
}

signed char stream_stop(FSOUND_STREAM* stream) {
  trace_line("Called: FSOUND_Stream_Stop(%p)", static_cast<void*>(stream));
  const signed char result = table.stream_stop != nullptr ? table.stream_stop(stream) : 0;
  trace_line(" = %d\n", result);
  return result;
}

signed char set_pan(int channel, int pan) {
  trace_line("Called: FSOUND_Stream_SetPan(%d, %d)", channel, pan);
  const signed char result = table.set_pan != nullptr ? table.set_pan(channel, pan) : 0;
  trace_line(" = %d\n", result);
  return result;
}

signed char stream_set_position(FSOUND_STREAM* stream, unsigned int frame) {
  trace_line("Called: FSOUND_Stream_SetPosition(%p, %u)", static_cast<void*>(stream), frame);
  const signed char result =
      table.stream_set_position != nullptr ? table.stream_set_position(stream, frame) : 0;
  trace_line(" = %d\n", result);
  return result;
}

// Unsigned to the end, so a position above 2147483647 stays positive when MusicC widens it to 64
// bits.
unsigned int stream_get_position(FSOUND_STREAM* stream) {
  trace_line("Called: FSOUND_Stream_GetPosition(%p)", static_cast<void*>(stream));
  const unsigned int result =
      table.stream_get_position != nullptr ? table.stream_get_position(stream) : 0;
  trace_line(" = %u\n", result);
  return result;
}

// Both calls are required together, so MusicC seeks and reads in the same unit: with one missing,
// it uses milliseconds for both.
bool has_stream_positions() {
  return table.stream_set_position != nullptr && table.stream_get_position != nullptr;
}

}  // namespace sound_call
