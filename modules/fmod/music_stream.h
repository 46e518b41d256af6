// A music stream: its decoder runs ahead on a thread of its own into a ring of decoded
// frames, so the audio callback only copies. Seeking is sample exact. Opening and
// seeking decode the first frames at once, so a stream that opens has audio and its
// first samples are ready; the rest is decoded as the ring drains, never the whole
// stream up front.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "modules/fmod/mp3_decoder.h"
#include "modules/fmod/sample_ring.h"

class MusicStreamC {
 public:
  // About 1.5 s of audio at 44.1 kHz.
  static constexpr std::size_t RING_FRAMES = 65536;

  // Takes an opened decoder; on failure returns null and sets error (FSoundErrorE).
  static std::unique_ptr<MusicStreamC> open(std::unique_ptr<Mp3DecoderC> decoder, int& error);
  ~MusicStreamC();
  MusicStreamC(const MusicStreamC&) = delete;
  MusicStreamC& operator=(const MusicStreamC&) = delete;

  int rate() const { return rate_; }
  // Frames; becomes the exact count of decoded frames once decoding reaches the end.
  std::int64_t length() const { return length_.load(std::memory_order_acquire); }

  // Consumer side (the audio callback): copies up to max_frames frames without waiting;
  // fewer when the decoder has not caught up or the stream has ended.
  std::size_t read(std::int16_t* out, std::size_t max_frames);
  // Frame index of the next frame read() returns.
  std::int64_t read_position() const { return read_position_.load(std::memory_order_acquire); }
  // Everything has been read and nothing more will come.
  bool ended() const;

  // Sample exact; clamps to [0, length]. The consumer must be idle meanwhile (the
  // caller holds the audio device lock or the stream is not playing).
  void seek(std::int64_t frame);

 private:
  explicit MusicStreamC(std::unique_ptr<Mp3DecoderC> decoder);
  // Decodes one piece into the ring; the caller holds mutex_. False when nothing came.
  bool decode_piece();
  // Decodes until the ring holds a good start; the caller holds mutex_.
  void prime();
  void decode_loop();

  std::unique_ptr<Mp3DecoderC> decoder_;
  const int rate_;
  SampleRingC ring_{RING_FRAMES};
  std::atomic<std::int64_t> length_;
  std::atomic<std::int64_t> read_position_{0};
  std::atomic<bool> decoded_all_{false};

  std::mutex mutex_;  // the decoder, piece_ and the producer side of the ring
  std::vector<std::int16_t> piece_;
  std::condition_variable wake_;
  bool quit_ = false;
  std::atomic<int> waiting_{0};  // callers waiting for mutex_; the decoder lets them in
  std::thread thread_;
};
