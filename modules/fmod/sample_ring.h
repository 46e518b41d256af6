// A ring of decoded stereo frames between one producer (the decoder thread) and one
// consumer (the audio callback). Lock-free, so the callback never waits on the decoder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class SampleRingC {
 public:
  // Room for the next power of two at or above capacity_frames.
  explicit SampleRingC(std::size_t capacity_frames);

  std::size_t capacity() const { return mask_ + 1; }
  std::size_t readable() const;
  std::size_t writable() const;

  // Producer side: copies up to frames frames in; returns how many fitted.
  std::size_t write(const std::int16_t* samples, std::size_t frames);
  // Consumer side: copies up to frames frames out; returns how many there were.
  std::size_t read(std::int16_t* samples, std::size_t frames);
  // Empties the ring. Only while neither side is running.
  void reset();

 private:
  std::vector<std::int16_t> data_;
  std::size_t mask_;
  std::atomic<std::uint64_t> written_{0};
  std::atomic<std::uint64_t> read_{0};
};
