#include "modules/fmod/music_stream.h"

#include <algorithm>
#include <chrono>

#include "modules/fmod/fsound_error.h"

namespace {
// 4 MP3 frames: short enough that a seek waits little for the decoder to let go.
constexpr std::size_t PIECE_FRAMES = 4608;
// Decoded at once by an open or a seek, before the decoder thread takes over: about
// 0.4 s at 44.1 kHz, so play can start even if that thread is slow to be scheduled.
constexpr std::size_t PRIME_FRAMES = 16384;
// The ring drains at most this fast; the decoder looks again after this long.
constexpr auto REFILL_INTERVAL = std::chrono::milliseconds(10);
}  // namespace

std::unique_ptr<MusicStreamC> MusicStreamC::open(std::unique_ptr<Mp3DecoderC> decoder, int& error) {
  if (decoder == nullptr || decoder->finished()) {
    error = FSOUND_ERR_FILE_FORMAT;
    return nullptr;
  }
  std::unique_ptr<MusicStreamC> stream(new MusicStreamC(std::move(decoder)));
  bool has_audio = false;
  {
    std::lock_guard lock(stream->mutex_);
    has_audio = stream->decode_piece();
    stream->prime();
  }
  if (!has_audio) {
    error = FSOUND_ERR_FILE_FORMAT;
    return nullptr;
  }
  stream->thread_ = std::thread(&MusicStreamC::decode_loop, stream.get());
  error = FSOUND_ERR_NONE;
  return stream;
}

MusicStreamC::MusicStreamC(std::unique_ptr<Mp3DecoderC> decoder)
    : decoder_(std::move(decoder)),
      rate_(decoder_->rate()),
      length_(decoder_->length()),
      piece_(PIECE_FRAMES * Mp3DecoderC::CHANNELS) {}

MusicStreamC::~MusicStreamC() {
  waiting_.fetch_add(1, std::memory_order_acq_rel);
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool MusicStreamC::decode_piece() {
  const std::size_t room = std::min(ring_.writable(), PIECE_FRAMES);
  if (room == 0 || decoded_all_.load(std::memory_order_relaxed)) return false;
  const std::size_t frames = decoder_->read(piece_.data(), room);
  ring_.write(piece_.data(), frames);
  if (decoder_->finished()) {
    // The decoded count is the truth, whatever the stream's headers announced.
    length_.store(decoder_->position(), std::memory_order_release);
    decoded_all_.store(true, std::memory_order_release);
  }
  return frames > 0;
}

void MusicStreamC::prime() {
  while (ring_.readable() < PRIME_FRAMES && decode_piece()) {
  }
}

void MusicStreamC::decode_loop() {
  std::unique_lock lock(mutex_);
  while (!quit_) {
    if (waiting_.load(std::memory_order_acquire) > 0) {
      // A seek or close wants the decoder: step aside until it is done.
      wake_.wait(lock, [this] { return quit_ || waiting_.load(std::memory_order_acquire) == 0; });
    } else if (decoded_all_.load(std::memory_order_relaxed)) {
      wake_.wait(lock);  // until a seek or the end of the stream
    } else if (ring_.writable() < PIECE_FRAMES) {
      wake_.wait_for(lock, REFILL_INTERVAL);
    } else {
      decode_piece();
    }
  }
}

std::size_t MusicStreamC::read(std::int16_t* out, std::size_t max_frames) {
  const std::size_t frames = ring_.read(out, max_frames);
  read_position_.fetch_add(static_cast<std::int64_t>(frames), std::memory_order_acq_rel);
  return frames;
}

bool MusicStreamC::ended() const {
  return decoded_all_.load(std::memory_order_acquire) && ring_.readable() == 0;
}

void MusicStreamC::seek(std::int64_t frame) {
  waiting_.fetch_add(1, std::memory_order_acq_rel);
  {
    std::lock_guard lock(mutex_);
    waiting_.fetch_sub(1, std::memory_order_acq_rel);
    frame = std::clamp<std::int64_t>(frame, 0, length());
    decoder_->seek(frame);
    ring_.reset();
    read_position_.store(decoder_->position(), std::memory_order_release);
    decoded_all_.store(false, std::memory_order_release);
    if (decoder_->finished()) {
      length_.store(decoder_->position(), std::memory_order_release);
      decoded_all_.store(true, std::memory_order_release);
    } else {
      prime();
    }
  }
  wake_.notify_all();
}
