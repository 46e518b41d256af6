/*
 * Opens an SDL audio device, first with the default driver and then with the dummy one, and passes
 * each buffer to the stored mixer function. open() stores the mixer before the device starts,
 * because from then on the callback runs on SDL's audio thread. close() ends the callback first
 * and then shuts SDL down by the route that started it; open() also uses it to reset old state and
 * to clean up after failure.
 */
#include "modules/fmod/audio_output.h"

#include <SDL.h>

#include <cstring>

#include "platform/debug_log.h"

AudioOutputC::~AudioOutputC() { close(); }

bool AudioOutputC::open(int rate, MixFunctionT mix) {
  close();
  mix_ = std::move(mix);
  subsystem_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  if (subsystem_ && open_device(rate)) return true;
  korv::debug_logf("fmod: no audio device (%s), falling back to the dummy driver\n", SDL_GetError());
  // Without a sound card SDL's default driver initialises but cannot open a device.
  if (subsystem_) SDL_AudioQuit();
  if (SDL_AudioInit("dummy") == 0) {
    // SDL_AudioInit does not touch the subsystem count. If SDL_InitSubSystem succeeded,
    // SDL_QuitSubSystem still has to balance it and also ends the dummy driver.
    direct_init_ = !subsystem_;
    fell_back_ = true;
    if (open_device(rate)) return true;
  }
  korv::debug_logf("fmod: the dummy audio driver failed too (%s)\n", SDL_GetError());
  close();
  return false;
}

bool AudioOutputC::open_device(int rate) {
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = 2;
  want.samples = BUFFER_FRAMES;
  want.callback = &AudioOutputC::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts, so the mixer always sees the format asked for.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  const char* name = SDL_GetCurrentAudioDriver();
  driver_ = name != nullptr ? name : "";
  buffer_frames_ = have.samples;
  // SDL opens devices paused, so this reset cannot collide with the callback.
  device_frames_ = 0;
  korv::debug_logf("fmod: audio driver %s, %d Hz, %d frames per buffer\n", driver_.c_str(), have.freq,
                   have.samples);
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioOutputC::close() {
  if (device_ != 0) {
    // Waits for a running callback to finish, so mix_ can be cleared below.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  if (subsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  if (direct_init_) SDL_AudioQuit();
  subsystem_ = direct_init_ = fell_back_ = false;
  driver_.clear();
  buffer_frames_ = 0;
  mix_ = nullptr;
}

void AudioOutputC::lock() {
  if (device_ != 0) SDL_LockAudioDevice(device_);
}

void AudioOutputC::unlock() {
  if (device_ != 0) SDL_UnlockAudioDevice(device_);
}

bool AudioOutputC::keeps_time() const { return driver_ != "dummy" && driver_ != "disk"; }

void AudioOutputC::callback(void* self, std::uint8_t* stream, int length) {
  auto* output = static_cast<AudioOutputC*>(self);
  const TimeT now = std::chrono::steady_clock::now();
  // A frame is two 16-bit samples, so 4096 bytes are 1024 frames.
  const int frames = length / static_cast<int>(2 * sizeof(std::int16_t));
  // Leaves silence wherever the mixer writes nothing.
  std::memset(stream, 0, static_cast<std::size_t>(length));
  if (output->mix_) output->mix_(reinterpret_cast<std::int16_t*>(stream), frames, output->device_frames_, now);
  output->device_frames_ += frames;
}
