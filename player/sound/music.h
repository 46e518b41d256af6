// The soundtrack on top of the bound sound library: the five operations the playback
// core uses and the process-wide sound state (library initialised, the open stream,
// its channel). The stream's position in milliseconds is the demo's master clock.
// Main thread only.
#pragma once

#include <cstdint>
#include <string>

// The file name at the end of a document's music name. Document music names are often
// Windows paths: both separators end a folder.
std::string bare_file_name(const std::string& path);

// Initialises the library (44100 Hz, 32 channels) and opens the music: from memory
// when data is given, otherwise from music_file_name (as stored, then by its bare
// name); no name and no data is success without a stream. A failing initialisation
// shows the library's error text under "FMOD Error" and returns false.
bool open_music(const void* data, std::int32_t size, const std::string& music_file_name);
// Rewinds the stream to 0, plays it on any free channel and sets that channel's pan.
void start_music();
// Moves the playing stream to a position in milliseconds.
void seek_music(std::int32_t milliseconds);
std::int32_t music_position();
void stop_music();
// Closes the stream and the library when the library had been initialised.
void close_sound();

// True while the library is initialised and a stream is open: the demo clock then
// follows the music.
bool music_clock_running();
