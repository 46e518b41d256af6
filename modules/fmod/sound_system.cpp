/*
 * Plays opened streams on channels and mixes them in the audio callback. Opening builds a decoder,
 * a music stream and a clock into one entry, whose address is the caller's handle; playing links
 * that entry to a channel slot. mix() follows the slots, sums what their streams deliver, adds the
 * fading tails of stopped ones and reports the progress to the clocks. Calls that change or query
 * playback hold the lock of output_ while they touch what the callback uses, and init() has to
 * succeed before a stream can be opened.
 */
#include "modules/fmod/sound_system.h"

#include <algorithm>
#include <exception>
#include <mutex>

#include "modules/fmod/fsound_error.h"

namespace {

constexpr int MIN_RATE = 8000;
constexpr int MAX_RATE = 192000;
// Gain 1.0 in fixed point. A full-scale sample times this is at most 2^30 in magnitude, so the
// product fits 32 bits.
constexpr std::int32_t UNITY_GAIN = 0x8000;
// The mixer works through a device buffer in pieces of this many frames.
constexpr int MIX_PIECE = 1024;

AudioOutputC::TimeT now() { return std::chrono::steady_clock::now(); }

}  // namespace

// An entry and its channel slot refer to each other, by channel and by pointer, so both links
// change together under the lock. stream stays declared before clock because the clock's
// initialiser reads its rate.
struct SoundSystemC::OpenStreamS {
  OpenStreamS(std::unique_ptr<MusicStreamC> music, MusicClockC::ModeE mode, std::int64_t latency)
      : stream(std::move(music)), clock(stream->rate(), mode, latency) {}

  std::unique_ptr<MusicStreamC> stream;
  MusicClockC clock;
  int channel = -1;
  bool stopped = false;  // played and stopped since it was opened
};

SoundSystemC::SoundSystemC() = default;

SoundSystemC::~SoundSystemC() { close(); }

// Returns false so that bool methods can record an error and leave in one statement; the others
// return their own failure value afterwards.
bool SoundSystemC::fail(int error) {
  error_ = error;
  return false;
}

bool SoundSystemC::init(int mix_rate, int max_channels, unsigned int /*flags*/) {
  if (initialised()) return fail(FSOUND_ERR_BUSY);
  if (mix_rate < MIN_RATE || mix_rate > MAX_RATE || max_channels < 1 || max_channels > MAX_CHANNELS) {
    return fail(FSOUND_ERR_INVALID_PARAM);
  }
  rate_ = mix_rate;
  // The slots exist before the device opens, since the callback walks them; a failed open empties
  // them again.
  channels_.assign(static_cast<std::size_t>(max_channels), ChannelS{});
  const bool opened = output_.open(mix_rate, [this](std::int16_t* out, int frames, std::int64_t device_frame,
                                                    AudioOutputC::TimeT time) { mix(out, frames, device_frame, time); });
  if (!opened) {
    channels_.clear();
    return fail(FSOUND_ERR_INIT);
  }
  error_ = FSOUND_ERR_NONE;
  return true;
}

void SoundSystemC::close() {
  // Closing the device first waits for a running callback, so nothing mixes the
  // streams while they go.
  output_.close();
  streams_.clear();
  channels_.clear();
  // Tails outlive their streams, so without this an unfinished fade would sound after the next
  // init().
  for (TailS& tail : tails_) tail = TailS{};
  error_ = FSOUND_ERR_NONE;
}

SoundSystemC::OpenStreamS* SoundSystemC::find(FSOUND_STREAM* stream) const {
  // Handles are compared, never followed, until one is known to be ours.
  for (const auto& entry : streams_) {
    if (reinterpret_cast<FSOUND_STREAM*>(entry.get()) == stream) return entry.get();
  }
  return nullptr;
}

MusicStreamC* SoundSystemC::find_stream(FSOUND_STREAM* stream) const {
  OpenStreamS* entry = find(stream);
  return entry != nullptr ? entry->stream.get() : nullptr;
}

FSOUND_STREAM* SoundSystemC::open_stream(const char* name_or_data, unsigned int mode, int length) {
  if (!initialised()) {
    fail(FSOUND_ERR_UNINITIALIZED);
    return nullptr;
  }
  // The length matters for memory input alone; for a file it is ignored, even when negative.
  if (name_or_data == nullptr || ((mode & FSOUND_LOADMEMORY) != 0 && length < 0)) {
    fail(FSOUND_ERR_INVALID_PARAM);
    return nullptr;
  }
  try {
    auto decoder = std::make_unique<Mp3DecoderC>(rate_);
    int error = FSOUND_ERR_NONE;
    if ((mode & FSOUND_LOADMEMORY) != 0) {
      const auto* bytes = reinterpret_cast<const std::uint8_t*>(name_or_data);
      error = decoder->open_memory(std::vector<std::uint8_t>(bytes, bytes + length));
    } else {
      error = decoder->open_file(name_or_data);
    }
    if (error != FSOUND_ERR_NONE) {
      fail(error);
      return nullptr;
    }
    std::unique_ptr<MusicStreamC> music = MusicStreamC::open(std::move(decoder), error);
    if (music == nullptr) {
      fail(error);
      return nullptr;
    }
    const auto mode_of_clock = output_.keeps_time() ? MusicClockC::ModeE::SAMPLES : MusicClockC::ModeE::STEADY;
    auto entry = std::make_unique<OpenStreamS>(std::move(music), mode_of_clock, output_.buffer_frames());
    auto* handle = reinterpret_cast<FSOUND_STREAM*>(entry.get());
    // No lock is needed here: mix() reaches streams through the channel slots, and this one has
    // none yet. The handle stays valid as the vector grows, because the entry itself does not
    // move.
    streams_.push_back(std::move(entry));
    error_ = FSOUND_ERR_NONE;
    return handle;
  } catch (const std::exception&) {  // no memory for the copy, the ring or the thread
    fail(FSOUND_ERR_MEMORY);
    return nullptr;
  }
}

// The caller holds the lock of output_, as this reads from the ring in the callback's place. An
// entry without a channel leaves early and makes no tail.
void SoundSystemC::stop_locked(OpenStreamS& entry) {
  entry.clock.stop(now());
  if (entry.channel < 0) return;
  ChannelS& slot = channels_[static_cast<std::size_t>(entry.channel)];
  // The frames that would have come next go on as a tail fading to silence; the free
  // tail slot, or the one nearest its end.
  TailS* tail = &tails_[0];
  for (TailS& candidate : tails_) {
    if (candidate.frames - candidate.played < tail->frames - tail->played) tail = &candidate;
  }
  // These frames are taken out of the stream, so a later play resumes after them. Near the end
  // fewer may come; the fade is scaled to the number received, and with 0 it does not run at all.
  tail->frames = static_cast<int>(entry.stream->read(tail->samples, RAMP_FRAMES));
  tail->played = 0;
  tail->gain_left = slot.gain_left;
  tail->gain_right = slot.gain_right;
  slot.stream = nullptr;
  entry.channel = -1;
  entry.stopped = true;
}

// The lock held by the caller keeps the callback off the ring while it is reset. The clock takes
// the position actually reached, which differs from the request when that was clamped.
void SoundSystemC::seek_locked(OpenStreamS& entry, std::int64_t frame) {
  entry.stream->seek(frame);
  entry.clock.set_position(entry.stream->read_position(), now());
}

bool SoundSystemC::close_stream(FSOUND_STREAM* stream) {
  OpenStreamS* entry = find(stream);
  if (entry == nullptr) return fail(FSOUND_ERR_INVALID_PARAM);
  {
    std::lock_guard lock(output_);
    stop_locked(*entry);
  }
  // With the slot unlinked the callback can no longer reach the entry, so it is destroyed outside
  // the lock, and joining its decoder thread does not hold up the audio. The tail has its own copy
  // of the samples.
  std::erase_if(streams_, [entry](const auto& open) { return open.get() == entry; });
  error_ = FSOUND_ERR_NONE;
  return true;
}

int SoundSystemC::play_stream(int channel, FSOUND_STREAM* stream) {
  OpenStreamS* entry = find(stream);
  if (entry == nullptr || channel < -1 || channel >= static_cast<int>(channels_.size())) {
    fail(FSOUND_ERR_INVALID_PARAM);
    return -1;
  }
  std::lock_guard lock(output_);
  // Playing a stream again on its own channel, or on -1, changes nothing; naming another channel
  // moves it there.
  if (entry->channel >= 0) {
    if (channel == -1 || channel == entry->channel) {
      error_ = FSOUND_ERR_NONE;
      return entry->channel;
    }
    stop_locked(*entry);
  }
  if (channel == -1) {
    const auto free = std::find_if(channels_.begin(), channels_.end(),
                                   [](const ChannelS& slot) { return slot.stream == nullptr; });
    if (free == channels_.end()) {
      fail(FSOUND_ERR_CHANNEL_ALLOC);
      return -1;
    }
    channel = static_cast<int>(free - channels_.begin());
  }
  ChannelS& slot = channels_[static_cast<std::size_t>(channel)];
  if (slot.stream != nullptr) stop_locked(*slot.stream);
  // A stream stopped before resumes in mid-sound and is ramped in from silence; a new one starts
  // at full level. Both gains are reset, so a pan has to be set after play starts.
  slot = ChannelS{entry, UNITY_GAIN, UNITY_GAIN, entry->stopped ? RAMP_FRAMES : 0};
  entry->channel = channel;
  entry->clock.start(entry->stream->read_position(), now());
  error_ = FSOUND_ERR_NONE;
  return channel;
}

bool SoundSystemC::stop_stream(FSOUND_STREAM* stream) {
  OpenStreamS* entry = find(stream);
  if (entry == nullptr) return fail(FSOUND_ERR_INVALID_PARAM);
  std::lock_guard lock(output_);
  stop_locked(*entry);
  error_ = FSOUND_ERR_NONE;
  return true;
}

bool SoundSystemC::set_stream_time(FSOUND_STREAM* stream, int milliseconds) {
  OpenStreamS* entry = find(stream);
  if (entry == nullptr || milliseconds < 0) return fail(FSOUND_ERR_INVALID_PARAM);
  // Widened before multiplying: 60000 ms at 44100 Hz gives 2646000000, too much for a 32-bit int,
  // before the division yields frame 2646000.
  const std::int64_t frame = static_cast<std::int64_t>(milliseconds) * entry->stream->rate() / 1000;
  std::lock_guard lock(output_);
  seek_locked(*entry, frame);
  error_ = FSOUND_ERR_NONE;
  return true;
}

bool SoundSystemC::set_stream_position(FSOUND_STREAM* stream, unsigned int frame) {
  OpenStreamS* entry = find(stream);
  if (entry == nullptr) return fail(FSOUND_ERR_INVALID_PARAM);
  std::lock_guard lock(output_);
  seek_locked(*entry, frame);
  error_ = FSOUND_ERR_NONE;
  return true;
}

unsigned int SoundSystemC::stream_position(FSOUND_STREAM* stream) {
  OpenStreamS* entry = find(stream);
  if (entry == nullptr) {
    fail(FSOUND_ERR_INVALID_PARAM);
    return 0;
  }
  // Even a query needs the lock, because asking the clock for its position also updates the clock.
  std::lock_guard lock(output_);
  error_ = FSOUND_ERR_NONE;
  return static_cast<unsigned int>(
      std::min<std::int64_t>(entry->clock.position(now()), 0xffffffffLL));
}

int SoundSystemC::stream_time(FSOUND_STREAM* stream) {
  OpenStreamS* entry = find(stream);
  if (entry == nullptr) {
    fail(FSOUND_ERR_INVALID_PARAM);
    return 0;
  }
  std::lock_guard lock(output_);
  error_ = FSOUND_ERR_NONE;
  return static_cast<int>(entry->clock.position_ms(now()));
}

bool SoundSystemC::set_pan(int channel, int pan) {
  if (!initialised()) return fail(FSOUND_ERR_UNINITIALIZED);
  if (channel < 0 || channel >= static_cast<int>(channels_.size()) || pan < -1 || pan > 255) {
    return fail(FSOUND_ERR_INVALID_PARAM);
  }
  // One side stays at full gain while the other is lowered: pan 64 halves the right to 16384, 0
  // mutes it, 255 mutes the left. Both -1 and 128 leave the two sides full.
  std::int32_t left = UNITY_GAIN;
  std::int32_t right = UNITY_GAIN;
  if (pan >= 0 && pan < 128) right = pan * UNITY_GAIN / 128;
  if (pan > 128) left = (255 - pan) * UNITY_GAIN / 127;
  std::lock_guard lock(output_);
  channels_[static_cast<std::size_t>(channel)].gain_left = left;
  channels_[static_cast<std::size_t>(channel)].gain_right = right;
  error_ = FSOUND_ERR_NONE;
  return true;
}

void SoundSystemC::mix(std::int16_t* out, int frames, std::int64_t device_frame, AudioOutputC::TimeT time) {
  std::int16_t piece[MIX_PIECE * 2];
  std::int32_t sum[MIX_PIECE * 2];
  for (int done = 0; done < frames;) {
    const int count = std::min(MIX_PIECE, frames - done);
    std::fill(sum, sum + count * 2, 0);
    for (ChannelS& slot : channels_) {
      if (slot.stream == nullptr) continue;
      MusicStreamC& music = *slot.stream->stream;
      // A short read leaves the rest of the piece as the zeros filled in above, which is silence.
      const auto got = static_cast<int>(music.read(piece, static_cast<std::size_t>(count)));
      for (int i = 0; i < got; ++i) {
        std::int32_t left = piece[2 * i] * slot.gain_left / UNITY_GAIN;
        std::int32_t right = piece[2 * i + 1] * slot.gain_right / UNITY_GAIN;
        if (slot.ramp_in > 0) {
          // Runs from 0 on the first frame to RAMP_FRAMES - 1 on the last, carrying on over later
          // pieces and buffers.
          const std::int32_t level = RAMP_FRAMES - slot.ramp_in--;
          left = left * level / RAMP_FRAMES;
          right = right * level / RAMP_FRAMES;
        }
        sum[2 * i] += left;
        sum[2 * i + 1] += right;
      }
      // Each piece is reported as a buffer of its own: 2048 frames at device frame 10000 become
      // 10000 and 11024, so the clock's anchor ends at 12048.
      slot.stream->clock.on_callback(device_frame + done, count, got, time);
      slot.stream->clock.set_ended(music.ended());
    }
    for (TailS& tail : tails_) {
      for (int i = 0; i < count && tail.played < tail.frames; ++i, ++tail.played) {
        // Starts at full level, to join on to the sound already handed over, and falls to 1/frames
        // on the last frame.
        const std::int32_t level = tail.frames - tail.played;
        sum[2 * i] += tail.samples[2 * tail.played] * tail.gain_left / UNITY_GAIN * level / tail.frames;
        sum[2 * i + 1] +=
            tail.samples[2 * tail.played + 1] * tail.gain_right / UNITY_GAIN * level / tail.frames;
      }
    }
    for (int i = 0; i < count * 2; ++i) {
      // Loud sums saturate instead of wrapping: 30000 + 10000 gives 32767.
      out[2 * done + i] = static_cast<std::int16_t>(std::clamp(sum[i], -32768, 32767));
    }
    done += count;
  }
}
