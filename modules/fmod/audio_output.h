// SDL2 audio output of the sound module: a 16-bit stereo device at the mixing rate whose
// callback asks the mixer for each buffer. When no real device opens (a machine without
// a sound card, or a driver that does not exist) it falls back to SDL's dummy driver,
// so playback still runs in time. lock()/unlock() keep the callback out while the main
// thread changes what it mixes.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

class AudioOutputC {
 public:
  using TimeT = std::chrono::steady_clock::time_point;
  // Fills frames stereo frames; device_frame counts the frames handed over before them.
  using MixFunctionT =
      std::function<void(std::int16_t* out, int frames, std::int64_t device_frame, TimeT now)>;

  // A power of two: the dummy and disk drivers keep time badly with other sizes.
  static constexpr int BUFFER_FRAMES = 1024;

  AudioOutputC() = default;
  ~AudioOutputC();
  AudioOutputC(const AudioOutputC&) = delete;
  AudioOutputC& operator=(const AudioOutputC&) = delete;

  // Opens the device and starts it; false when not even the dummy driver opens.
  bool open(int rate, MixFunctionT mix);
  void close();
  bool is_open() const { return device_ != 0; }

  void lock();
  void unlock();

  const std::string& driver() const { return driver_; }
  int buffer_frames() const { return buffer_frames_; }
  bool fell_back() const { return fell_back_; }
  // The dummy and disk drivers play nothing and keep no real time.
  bool keeps_time() const;

 private:
  static void callback(void* self, std::uint8_t* stream, int length);
  bool open_device(int rate);

  std::uint32_t device_ = 0;
  bool subsystem_ = false;    // SDL_InitSubSystem succeeded: undone with SDL_QuitSubSystem
  bool direct_init_ = false;  // the dummy driver was started directly: undone with SDL_AudioQuit
  bool fell_back_ = false;
  std::string driver_;
  int buffer_frames_ = 0;
  std::int64_t device_frames_ = 0;  // audio thread only
  MixFunctionT mix_;
};
