/*
 * Opens a music stream through the sound library and lets the playback clock start, move and read
 * it, in milliseconds or in frames. open comes first: it sets the initialised flag and the stream
 * pointer, and until both are set the calls that start, seek or play do nothing and the position
 * reads as 0. When a file name is given, a second attempt with the bare name follows a failed
 * first one. close releases the stream before the library.
 */
#include "player/sound/music.h"

#include <algorithm>

#include "platform/debug_log.h"
#include "platform/printable_text.h"
#include "player/sound/sound_binding.h"
#include "player/window/player_message.h"

namespace {

// File mode 0x2B; with the bare name the library also looks beside the program.
constexpr unsigned int kStreamFileMode = 0x2B;
constexpr unsigned int kStreamBareNameMode = 0x2002B;
// The channel's pan: both sides as they are.
constexpr int kPanAsIs = -1;
constexpr std::int64_t kLargestPosition = 0xffffffffLL;
// The library's error codes for a file that is not there and for bytes that are no MP3.
constexpr int kFileNotFound = 9;
constexpr int kUnknownFormat = 10;

std::string printable_name(const std::string& name) {
  return "the music file " + korv::printable_text(name);
}

}  // namespace

// The last separator of either kind counts, so "a\b/c.mp3" gives "c.mp3"; a path ending in a
// separator gives an empty string.
std::string bare_file_name(const std::string& path) {
  const std::size_t separator = path.find_last_of("/\\");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Clearing the pointer makes clock_running false and keeps a second call from closing the same
// stream twice.
void MusicC::close_stream() {
  if (stream_ != nullptr) {
    sound_call::stream_close(stream_);
    stream_ = nullptr;
  }
}

void MusicC::note_failure(const std::string& subject, int code) {
  // 10: bytes that hold no MP3 audio; anything else kept the library from reading them.
  failure_ = subject + (code == kUnknownFormat ? " does not decode (" : " cannot be played (") +
             fsound_error_text(code) + "): playing on the steady clock, without sound";
  korv::debug_logf("%s\n", failure_.c_str());
}

bool MusicC::open(const void* data, std::int32_t size, const std::string& music_file_name) {
  failure_.clear();
  if (!sound_library_bound()) {
    korv::debug_log("no sound library bound: playing without music\n");
    return false;
  }
  if (sound_call::init(kMixingRate, 32, 0) == 0) {
    show_player_message(fsound_error_text(sound_call::get_error()), "FMOD Error",
                        korv::MessageBoxIcon::error);
    return false;
  }
  // Set before any stream is tried, so that close still shuts the library down when no stream
  // could be opened.
  sound_initialised_ = true;
  if (data != nullptr) {
    korv::debug_log("load music data from memory\n");
    stream_ = sound_call::stream_open(static_cast<const char*>(data),
                                      kStreamFileMode | FSOUND_LOADMEMORY, size);
    if (stream_ == nullptr) {
      note_failure("the music", sound_call::get_error());
    }
    return stream_ != nullptr;
  }
  if (music_file_name.empty()) {
    return true;
  }
  close_stream();
  stream_ = sound_call::stream_open(music_file_name.c_str(), kStreamFileMode, 0);
  if (stream_ != nullptr) {
    return true;
  }
  // Read before the second attempt, whose own failure would replace the library's last error.
  const int stored_name_error = sound_call::get_error();
  const std::string bare = bare_file_name(music_file_name);
  stream_ = sound_call::stream_open(bare.c_str(), kStreamBareNameMode, 0);
  if (stream_ != nullptr) {
    return true;
  }
  // A file that is there but is no music says so; one that is not there, as stored
  // or by its bare name, plays without sound and without a word.
  const int bare_name_error = sound_call::get_error();
  // The stored name's error wins unless it is 9. With 9 and then 10 the bare name is reported as
  // not decoding; with 9 twice failure_ stays empty.
  if (stored_name_error != kFileNotFound) {
    note_failure(printable_name(music_file_name), stored_name_error);
  } else if (bare_name_error != kFileNotFound) {
    note_failure(printable_name(bare), bare_name_error);
  }
  return false;
}

void MusicC::start() {
  if (!clock_running()) {
    return;
  }
  sound_call::stream_set_time(stream_, 0);
  channel_ = sound_call::stream_play(-1, stream_);
  sound_call::set_pan(channel_, kPanAsIs);
}

void MusicC::seek(std::int32_t milliseconds) {
  if (clock_running()) {
    sound_call::stream_set_time(stream_, milliseconds);
  }
}

std::int32_t MusicC::position() {
  return clock_running() ? sound_call::stream_get_time(stream_) : 0;
}

void MusicC::stop() {
  if (stream_ != nullptr) {
    sound_call::stream_stop(stream_);
  }
}

void MusicC::close() {
  // The flag makes a repeated close, or one after a failed initialisation, do nothing.
  if (!sound_initialised_) {
    return;
  }
  close_stream();
  sound_call::close();
  sound_initialised_ = false;
  channel_ = -1;
}

void MusicC::seek_frame(std::int64_t frame) {
  if (!clock_running()) {
    return;
  }
  // The library takes an unsigned 32-bit frame, so the range is limited before the cast could
  // wrap: -5 becomes 0.
  frame = std::clamp<std::int64_t>(frame, 0, kLargestPosition);
  if (sound_call::has_stream_positions()) {
    sound_call::stream_set_position(stream_, static_cast<unsigned int>(frame));
  } else {
    // The division drops part milliseconds: frame 100 becomes 2 ms, which position_frame turns
    // back into 88.
    sound_call::stream_set_time(
        stream_, static_cast<std::int32_t>(std::min<std::int64_t>(frame * 1000 / kMixingRate,
                                                                  0x7fffffff)));
  }
}

std::int64_t MusicC::position_frame() {
  if (!clock_running()) {
    return 0;
  }
  if (sound_call::has_stream_positions()) {
    return sound_call::stream_get_position(stream_);
  }
  // Widened before multiplying, because above 48695 ms the product with 44100 no longer fits a
  // signed 32-bit integer.
  return static_cast<std::int64_t>(sound_call::stream_get_time(stream_)) * kMixingRate / 1000;
}

void MusicC::play_from(std::int64_t frame) {
  if (!clock_running()) {
    return;
  }
  seek_frame(frame);
  channel_ = sound_call::stream_play(-1, stream_);
  sound_call::set_pan(channel_, kPanAsIs);
}
