/*
 * Two running frame counters, advanced by write() and read(), give the fill level as their
 * difference and the buffer index as their low bits. Each side publishes its counter with a
 * release store after copying, which the other side's acquire load pairs with.
 */
#include "modules/fmod/sample_ring.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {
constexpr std::size_t CHANNELS = 2;
}

// Rounding up to a power of two lets mask_ stand in for a modulo: 5 frames become 8, mask 7.
SampleRingC::SampleRingC(std::size_t capacity_frames)
    : mask_(std::bit_ceil(std::max<std::size_t>(capacity_frames, 2)) - 1) {
  data_.resize((mask_ + 1) * CHANNELS);
}

std::size_t SampleRingC::readable() const {
  return static_cast<std::size_t>(written_.load(std::memory_order_acquire) -
                                  read_.load(std::memory_order_acquire));
}

std::size_t SampleRingC::writable() const { return capacity() - readable(); }

std::size_t SampleRingC::write(const std::int16_t* samples, std::size_t frames) {
  const std::uint64_t head = written_.load(std::memory_order_relaxed);
  const std::uint64_t tail = read_.load(std::memory_order_acquire);
  frames = std::min<std::size_t>(frames, capacity() - static_cast<std::size_t>(head - tail));
  const std::size_t start = static_cast<std::size_t>(head) & mask_;
  // A run past the end is split: with capacity 8, head 14 and 5 frames, start is 6, so 2 go at the
  // end and 3 at the front.
  const std::size_t first = std::min(frames, capacity() - start);
  std::memcpy(&data_[start * CHANNELS], samples, first * CHANNELS * sizeof(std::int16_t));
  std::memcpy(data_.data(), samples + first * CHANNELS, (frames - first) * CHANNELS * sizeof(std::int16_t));
  written_.store(head + frames, std::memory_order_release);
  return frames;
}

std::size_t SampleRingC::read(std::int16_t* samples, std::size_t frames) {
  const std::uint64_t tail = read_.load(std::memory_order_relaxed);
  const std::uint64_t head = written_.load(std::memory_order_acquire);
  frames = std::min<std::size_t>(frames, static_cast<std::size_t>(head - tail));
  const std::size_t start = static_cast<std::size_t>(tail) & mask_;
  const std::size_t first = std::min(frames, capacity() - start);
  std::memcpy(samples, &data_[start * CHANNELS], first * CHANNELS * sizeof(std::int16_t));
  std::memcpy(samples + first * CHANNELS, data_.data(), (frames - first) * CHANNELS * sizeof(std::int16_t));
  // Stored after the copies; sooner, the producer could overwrite frames still being copied out.
  read_.store(tail + frames, std::memory_order_release);
  return frames;
}

// Between the two stores the difference can be nonsense, hence the need for idle sides.
void SampleRingC::reset() {
  written_.store(0, std::memory_order_release);
  read_.store(0, std::memory_order_release);
}
