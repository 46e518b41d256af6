// The sound library's calls, as the player binds them by name from fmod.so (a loose
// file or a module mapped from the player's own bundle). fmod.so defines each call with
// exactly the type given here; the player fills a SoundTableC with bind_sound_table(),
// handing it a lookup by name (dlsym, or the mapped module's export lookup).
#pragma once

struct FSOUND_STREAM;  // opaque: only the library looks inside

struct SoundTableC {
  using StreamCloseF = signed char (*)(FSOUND_STREAM* stream);
  using StreamOpenFileF = FSOUND_STREAM* (*)(const char* name_or_data, unsigned int mode, int length);
  using GetErrorF = int (*)();
  using InitF = signed char (*)(int mix_rate, int max_software_channels, unsigned int flags);
  using CloseF = void (*)();
  using StreamPlayF = int (*)(int channel, FSOUND_STREAM* stream);
  using StreamSetTimeF = signed char (*)(FSOUND_STREAM* stream, int milliseconds);
  using StreamGetTimeF = int (*)(FSOUND_STREAM* stream);
  using StreamStopF = signed char (*)(FSOUND_STREAM* stream);
  using SetPanF = signed char (*)(int channel, int pan);
  using StreamSetPositionF = signed char (*)(FSOUND_STREAM* stream, unsigned int frame);
  using StreamGetPositionF = unsigned int (*)(FSOUND_STREAM* stream);

  // In the order they are looked up.
  StreamCloseF stream_close = nullptr;
  StreamOpenFileF stream_open = nullptr;
  GetErrorF get_error = nullptr;
  InitF init = nullptr;
  CloseF close = nullptr;
  StreamPlayF stream_play = nullptr;
  StreamSetTimeF stream_set_time = nullptr;
  StreamGetTimeF stream_get_time = nullptr;
  StreamStopF stream_stop = nullptr;
  SetPanF set_pan = nullptr;
  // Beyond what demo needs: the position in frames of the stream's rate, so korv play
  // seeks to the sample of a scene time. Null in a library without them; the music
  // then seeks in milliseconds.
  StreamSetPositionF stream_set_position = nullptr;
  StreamGetPositionF stream_get_position = nullptr;
};

// Mode bits of FSOUND_Stream_OpenFile the player uses: 0x2B plays a file by name,
// with 0x8000 the first argument is the data itself and the third its length.
inline constexpr unsigned int FSOUND_LOADMEMORY = 0x8000;

// Fills every entry through lookup(name) -> void*; a name not found leaves its entry
// null. Always returns true: a missing entry is the caller's to check.
template <class LookupT>
bool bind_sound_table(SoundTableC& table, LookupT&& lookup) {
  table.stream_close = reinterpret_cast<SoundTableC::StreamCloseF>(lookup("FSOUND_Stream_Close"));
  table.stream_open = reinterpret_cast<SoundTableC::StreamOpenFileF>(lookup("FSOUND_Stream_OpenFile"));
  table.get_error = reinterpret_cast<SoundTableC::GetErrorF>(lookup("FSOUND_GetError"));
  table.init = reinterpret_cast<SoundTableC::InitF>(lookup("FSOUND_Init"));
  table.close = reinterpret_cast<SoundTableC::CloseF>(lookup("FSOUND_Close"));
  table.stream_play = reinterpret_cast<SoundTableC::StreamPlayF>(lookup("FSOUND_Stream_Play"));
  table.stream_set_time = reinterpret_cast<SoundTableC::StreamSetTimeF>(lookup("FSOUND_Stream_SetTime"));
  table.stream_get_time = reinterpret_cast<SoundTableC::StreamGetTimeF>(lookup("FSOUND_Stream_GetTime"));
  table.stream_stop = reinterpret_cast<SoundTableC::StreamStopF>(lookup("FSOUND_Stream_Stop"));
  table.set_pan = reinterpret_cast<SoundTableC::SetPanF>(lookup("FSOUND_SetPan"));
  table.stream_set_position =
      reinterpret_cast<SoundTableC::StreamSetPositionF>(lookup("FSOUND_Stream_SetPosition"));
  table.stream_get_position =
      reinterpret_cast<SoundTableC::StreamGetPositionF>(lookup("FSOUND_Stream_GetPosition"));
  return true;
}
