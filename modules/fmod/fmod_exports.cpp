// fmod.so's exported calls: the FSOUND_* functions the player binds by name, each
// forwarding to the process's one SoundSystemC. Nothing else leaves the module.
#include <type_traits>

#include "animation/sound/sound_table.h"
#include "modules/fmod/sound_system.h"

// C linkage keeps the names unmangled for lookup by name, and default visibility exports them even
// when the module is built with hidden symbols.
#define FSOUND_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The object is constructed on the first exported call, not when the module is loaded. The
// language makes that construction thread-safe, but it does not guard the calls that follow.
SoundSystemC& sound() {
  static SoundSystemC system;
  return system;
}

// Calls that report success return a signed char, 1 or 0, to match the function types in
// SoundTableC.
signed char as_result(bool ok) { return ok ? 1 : 0; }

}  // namespace

FSOUND_EXPORT signed char FSOUND_Stream_Close(FSOUND_STREAM* stream) {
  return as_result(sound().close_stream(stream));
}

FSOUND_EXPORT FSOUND_STREAM* FSOUND_Stream_OpenFile(const char* name_or_data, unsigned int mode, int length) {
  return sound().open_stream(name_or_data, mode, length);
}

FSOUND_EXPORT int FSOUND_GetError() { return sound().error(); }

FSOUND_EXPORT signed char FSOUND_Init(int mix_rate, int max_software_channels, unsigned int flags) {
  return as_result(sound().init(mix_rate, max_software_channels, flags));
}

FSOUND_EXPORT void FSOUND_Close() { sound().close(); }

// The int from play_stream goes back unchanged, not reduced to 1 or 0 as in the calls that use
// as_result.
FSOUND_EXPORT int FSOUND_Stream_Play(int channel, FSOUND_STREAM* stream) {
  return sound().play_stream(channel, stream);
}

// Takes milliseconds, whereas FSOUND_Stream_SetPosition takes a frame number; the two must not be
// mixed up.
FSOUND_EXPORT signed char FSOUND_Stream_SetTime(FSOUND_STREAM* stream, int milliseconds) {
  return as_result(sound().set_stream_time(stream, milliseconds));
}

FSOUND_EXPORT int FSOUND_Stream_GetTime(FSOUND_STREAM* stream) { return sound().stream_time(stream); }

FSOUND_EXPORT signed char FSOUND_Stream_Stop(FSOUND_STREAM* stream) {
  return as_result(sound().stop_stream(stream));
}

FSOUND_EXPORT signed char FSOUND_SetPan(int channel, int pan) { return as_result(sound().set_pan(channel, pan)); }

FSOUND_EXPORT signed char FSOUND_Stream_SetPosition(FSOUND_STREAM* stream, unsigned int frame) {
  return as_result(sound().set_stream_position(stream, frame));
}

FSOUND_EXPORT unsigned int FSOUND_Stream_GetPosition(FSOUND_STREAM* stream) {
  return sound().stream_position(stream);
}

// The player calls through SoundTableC: the exported types must be exactly its own.
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Close), SoundTableC::StreamCloseF>);
// A lookup by name yields an untyped address, so a wrong parameter or return type would otherwise
// show up only as a bad call at run time. Here it stops the build: an int in place of the unsigned
// mode, for example, makes the two pointer types differ.
static_assert(std::is_same_v<decltype(&FSOUND_Stream_OpenFile), SoundTableC::StreamOpenFileF>);
static_assert(std::is_same_v<decltype(&FSOUND_GetError), SoundTableC::GetErrorF>);
static_assert(std::is_same_v<decltype(&FSOUND_Init), SoundTableC::InitF>);
static_assert(std::is_same_v<decltype(&FSOUND_Close), SoundTableC::CloseF>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Play), SoundTableC::StreamPlayF>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_SetTime), SoundTableC::StreamSetTimeF>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_GetTime), SoundTableC::StreamGetTimeF>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_Stop), SoundTableC::StreamStopF>);
static_assert(std::is_same_v<decltype(&FSOUND_SetPan), SoundTableC::SetPanF>);
static_assert(std::is_same_v<decltype(&FSOUND_Stream_SetPosition), SoundTableC::StreamSetPositionF>);
// A newly exported call needs its own line here, since nothing else in these checks would notice
// it.
static_assert(std::is_same_v<decltype(&FSOUND_Stream_GetPosition), SoundTableC::StreamGetPositionF>);
