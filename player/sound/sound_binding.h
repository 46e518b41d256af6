// The sound library as the player calls it: the process-wide SoundTableC bound from
// fmod.so (a loose file or a module mapped from the bundle) and one traced call per
// entry. Every traced call writes "Called: ..." and " = result" pieces with
// trace_line, which go to the debug log and, when KORV_SOUND_TRACE names a file, are
// appended to it. An entry the library lacks makes its call fail instead of crashing.
#pragma once

#include "animation/sound/sound_table.h"

// The table every traced call goes through (tests fill it with their own functions).
SoundTableC& bound_sound_table();
// Fill the table by name through dlsym, or through the mapped module's export lookup.
// Both always return true; a name not found leaves its entry null.
bool bind_sound_from_library(void* library);
bool bind_sound_from_module(void* module);
// True when the calls the music needs (init, get error, stream open) are bound.
bool sound_library_bound();

// The library's text for an error code ("Unknown error" for codes it does not know).
const char* fsound_error_text(int code);

// One trace piece, printf-style; the whole text, however long, is written.
void trace_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace sound_call {

signed char stream_close(FSOUND_STREAM* stream);
FSOUND_STREAM* stream_open(const char* name_or_data, unsigned int mode, int length);
int get_error();
signed char init(int mix_rate, int max_software_channels, unsigned int flags);
void close();
int stream_play(int channel, FSOUND_STREAM* stream);
signed char stream_set_time(FSOUND_STREAM* stream, int milliseconds);
int stream_get_time(FSOUND_STREAM* stream);
signed char stream_stop(FSOUND_STREAM* stream);
signed char set_pan(int channel, int pan);
signed char stream_set_position(FSOUND_STREAM* stream, unsigned int frame);
unsigned int stream_get_position(FSOUND_STREAM* stream);
// Both position calls are bound.
bool has_stream_positions();

}  // namespace sound_call
