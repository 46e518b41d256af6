// The sound library behind fmod.so's FSOUND_* calls: init and close of the output,
// music streams opened from a file or a memory block, played on channels, with a play
// position that is the demo's master clock. Every call sets the code error() returns
// (0 on success). Called from one thread (the player's main thread); the audio callback
// and the decoder threads are the library's own.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "animation/sound/sound_table.h"
#include "modules/fmod/audio_output.h"
#include "modules/fmod/music_clock.h"
#include "modules/fmod/music_stream.h"

class SoundSystemC {
 public:
  static constexpr int MAX_CHANNELS = 256;
  // A stop fades the channel out over this many frames (about 6 ms at 44.1 kHz) and a
  // play after a stop fades in over as many: the music is cut mid-wave, and a step to
  // or from silence there is heard as a click. A stream's first play starts at full
  // level, as its first sample is meant to be heard.
  static constexpr int RAMP_FRAMES = 256;

  SoundSystemC();
  ~SoundSystemC();
  SoundSystemC(const SoundSystemC&) = delete;
  SoundSystemC& operator=(const SoundSystemC&) = delete;

  int error() const { return error_; }
  bool init(int mix_rate, int max_channels, unsigned int flags);
  void close();
  bool initialised() const { return output_.is_open(); }

  // mode & FSOUND_LOADMEMORY: name_or_data points at length bytes of MP3 data (copied);
  // otherwise it names a file. Other mode bits are accepted and change nothing.
  FSOUND_STREAM* open_stream(const char* name_or_data, unsigned int mode, int length);
  bool close_stream(FSOUND_STREAM* stream);
  // channel -1: the first free one. Returns the channel, or -1.
  int play_stream(int channel, FSOUND_STREAM* stream);
  bool stop_stream(FSOUND_STREAM* stream);
  bool set_stream_time(FSOUND_STREAM* stream, int milliseconds);
  int stream_time(FSOUND_STREAM* stream);
  // The same in frames of the stream's rate: a seek to any sample, and the clock to
  // the sample.
  bool set_stream_position(FSOUND_STREAM* stream, unsigned int frame);
  unsigned int stream_position(FSOUND_STREAM* stream);
  // pan 0 (left) .. 128 (middle) .. 255 (right), or -1: both channels as they are.
  bool set_pan(int channel, int pan);

  const AudioOutputC& output() const { return output_; }
  // The decoded stream behind a handle, or null.
  MusicStreamC* find_stream(FSOUND_STREAM* stream) const;

 private:
  struct OpenStreamS;
  struct ChannelS {
    OpenStreamS* stream = nullptr;
    std::int32_t gain_left = 0x8000;  // 1.0 in 1.15 fixed point
    std::int32_t gain_right = 0x8000;
    int ramp_in = 0;  // frames of the fade-in still to come
  };
  // What a stopped channel still plays: the frames after the stop, faded to silence.
  struct TailS {
    std::int16_t samples[RAMP_FRAMES * 2] = {};
    int frames = 0;  // 0: free
    int played = 0;
    std::int32_t gain_left = 0x8000;
    std::int32_t gain_right = 0x8000;
  };
  static constexpr int MAX_TAILS = 4;

  OpenStreamS* find(FSOUND_STREAM* stream) const;
  bool fail(int error);
  // The device lock is held for both.
  void stop_locked(OpenStreamS& entry);
  void seek_locked(OpenStreamS& entry, std::int64_t frame);
  // Audio thread, with the device lock held.
  void mix(std::int16_t* out, int frames, std::int64_t device_frame, AudioOutputC::TimeT now);

  int error_ = 0;
  int rate_ = 0;
  AudioOutputC output_;
  std::vector<std::unique_ptr<OpenStreamS>> streams_;
  std::vector<ChannelS> channels_;
  TailS tails_[MAX_TAILS];
};
