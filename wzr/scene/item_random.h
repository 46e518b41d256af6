// The pseudo-random generator of the item kinds that scatter things (streams, point
// clouds) on the drawing thread. It is a plain linear congruential generator so a seed
// gives the same numbers on every machine and in every frame: the kinds seed it at the
// start of each draw. One belongs to each loaded wzr module (wzr/module/wzr_module_state.h),
// and every item of the module draws from that one.
#pragma once

#include <cstdint>

class ItemRandomC {
 public:
  void seed(std::uint32_t seed) { state_ = seed; }
  // The next number, 0 to 32767.
  std::int32_t next() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<std::int32_t>((state_ >> 16) & 0x7FFFu);
  }
  // The next number scaled to 0 .. scale: n × scale × (1 / 32767).
  float next_scaled(float scale) { return static_cast<float>(next()) * scale * kInverseMax; }

 private:
  static constexpr float kInverseMax = 3.0518509e-05f;  // 1 / 32767

  // The state before any seeding, as the classic C library generator starts.
  std::uint32_t state_ = 1;
};
