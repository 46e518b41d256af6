// A self-contained program (demo) carries SDL from its static library, which Debian builds with libsamplerate for
// the resampling an application may ask for by SDL_HINT_AUDIO_RESAMPLING_MODE. No desktop
// is sure to have libsamplerate and the player never asks for it, so these stand in:
// each refuses, and SDL keeps to its own resampler.
#include <samplerate.h>

namespace {

constexpr int kNotAvailable = 1;

}  // namespace

extern "C" {

SRC_STATE* src_new(int, int, int* error) {
  if (error != nullptr) {
    *error = kNotAvailable;
  }
  return nullptr;
}

SRC_STATE* src_delete(SRC_STATE*) { return nullptr; }

int src_process(SRC_STATE*, SRC_DATA*) { return kNotAvailable; }

int src_reset(SRC_STATE*) { return kNotAvailable; }

int src_simple(SRC_DATA*, int, int) { return kNotAvailable; }

const char* src_strerror(int) { return "libsamplerate is not part of this program"; }

}  // extern "C"
