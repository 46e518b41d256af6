// The soundtrack on top of the bound sound library: the operations the playback core
// uses, and the state they share (library initialised, the open stream, its channel)
// held by the MusicC its owner (the player) passes to the demo clock. The stream's
// position is the demo's master clock. Main thread only.
#pragma once

#include <cstdint>
#include <string>

struct FSOUND_STREAM;

// The file name at the end of a document's music name. Document music names are often
// Windows paths: both separators end a folder.
std::string bare_file_name(const std::string& path);

class MusicC {
 public:
  // The library is initialised at this rate and streams play at it.
  static constexpr std::int32_t kMixingRate = 44100;

  MusicC() = default;
  MusicC(const MusicC&) = delete;
  MusicC& operator=(const MusicC&) = delete;

  // Initialises the library (44100 Hz, 32 channels) and opens the music: from memory
  // when data is given, otherwise from music_file_name (as stored, then by its bare
  // name); no name and no data is success without a stream. A failing initialisation
  // shows the library's error text under "FMOD Error" and returns false.
  bool open(const void* data, std::int32_t size, const std::string& music_file_name);
  // Rewinds the stream to 0, plays it on any free channel and sets that channel's pan.
  void start();
  // Moves the stream to a position in milliseconds.
  void seek(std::int32_t milliseconds);
  std::int32_t position();
  void stop();
  // Closes the stream and the library when the library had been initialised.
  void close();

  // Why the music given does not play, when it was there but the library could not
  // open it as music: "the music does not decode (Unknown file format): ..." for
  // garbage, zeros or an MP3 of no frames, "... cannot be played (Error loading file):
  // ..." for a file it cannot read (a FIFO, a device, one larger than music may be).
  // open() writes it to the debug log once; the demo then plays on the steady clock.
  // Empty when the music plays, when there is none, and when a named music file is not
  // there (no word, as before).
  const std::string& failure() const { return failure_; }

  // True while the library is initialised and a stream is open: the demo clock then
  // follows the music.
  bool clock_running() const { return sound_initialised_ && stream_ != nullptr; }

  // Frames at the mixing rate, for korv play's seeks. With a library that has no
  // position calls, milliseconds stand in (the frame of a whole millisecond).
  void seek_frame(std::int64_t frame);
  std::int64_t position_frame();
  // Plays the stream from frame on a free channel, the pan set as start sets it. A
  // stop before it pauses: the library fades the music out and in again.
  void play_from(std::int64_t frame);

 private:
  void close_stream();
  // Keeps and logs why the music does not play (code: the library's error).
  void note_failure(const std::string& subject, int code);

  bool sound_initialised_ = false;
  std::string failure_;
  FSOUND_STREAM* stream_ = nullptr;
  int channel_ = -1;
};
