#include "player/sound/music.h"

#include "platform/debug_log.h"
#include "player/sound/sound_binding.h"
#include "player/window/player_message.h"

namespace {

// File mode 0x2B; with the bare name the library also looks beside the program.
constexpr unsigned int kStreamFileMode = 0x2B;
constexpr unsigned int kStreamBareNameMode = 0x2002B;

bool sound_initialised = false;
FSOUND_STREAM* stream = nullptr;
int channel = -1;

void close_stream() {
  if (stream != nullptr) {
    sound_call::stream_close(stream);
    stream = nullptr;
  }
}

}  // namespace

std::string bare_file_name(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

bool open_music(const void* data, std::int32_t size, const std::string& music_file_name) {
  if (!sound_library_bound()) {
    korv::debug_log("no sound library bound: playing without music\n");
    return false;
  }
  if (sound_call::init(44100, 32, 0) == 0) {
    show_player_message(fsound_error_text(sound_call::get_error()), "FMOD Error",
                        korv::MessageBoxIcon::error);
    return false;
  }
  sound_initialised = true;
  if (data != nullptr) {
    korv::debug_log("load music data from memory\n");
    stream = sound_call::stream_open(static_cast<const char*>(data),
                                     kStreamFileMode | FSOUND_LOADMEMORY, size);
    return stream != nullptr;
  }
  if (music_file_name.empty()) {
    return true;
  }
  close_stream();
  stream = sound_call::stream_open(music_file_name.c_str(), kStreamFileMode, 0);
  if (stream != nullptr) {
    return true;
  }
  const std::string bare = bare_file_name(music_file_name);
  stream = sound_call::stream_open(bare.c_str(), kStreamBareNameMode, 0);
  return stream != nullptr;
}

void start_music() {
  if (!music_clock_running()) {
    return;
  }
  sound_call::stream_set_time(stream, 0);
  channel = sound_call::stream_play(-1, stream);
  sound_call::set_pan(channel, -1);
}

void seek_music(std::int32_t milliseconds) {
  if (music_clock_running()) {
    sound_call::stream_set_time(stream, milliseconds);
  }
}

std::int32_t music_position() {
  return music_clock_running() ? sound_call::stream_get_time(stream) : 0;
}

void stop_music() {
  if (stream != nullptr) {
    sound_call::stream_stop(stream);
  }
}

void close_sound() {
  if (!sound_initialised) {
    return;
  }
  close_stream();
  sound_call::close();
  sound_initialised = false;
  channel = -1;
}

bool music_clock_running() { return sound_initialised && stream != nullptr; }
