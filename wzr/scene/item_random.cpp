/*
 * Steps a linear congruential state and returns its bits 16 to 30, raw or scaled.
 */
#include "wzr/scene/item_random.h"

namespace {

constexpr float kInverseMax = 3.0518509e-05f;  // 1 / 32767

}  // namespace

std::int32_t ItemRandomC::next() {
  // From state 1 this gives 2745024, and the number returned is 41.
  state_ = state_ * 214013u + 2531011u;
  return static_cast<std::int32_t>((state_ >> 16) & 0x7FFFu);
}

float ItemRandomC::next_scaled(float scale) {
  return static_cast<float>(next()) * scale * kInverseMax;
}
