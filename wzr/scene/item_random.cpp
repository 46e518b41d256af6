#include "wzr/scene/item_random.h"

namespace {

// The state before any seeding, as the classic C library generator starts.
std::uint32_t g_state = 1;

constexpr float kInverseMax = 3.0518509e-05f;  // 1 / 32767

}  // namespace

void seed_item_random(std::uint32_t seed) { g_state = seed; }

std::int32_t next_item_random() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<std::int32_t>((g_state >> 16) & 0x7FFFu);
}

float next_item_random_scaled(float scale) {
  return static_cast<float>(next_item_random()) * scale * kInverseMax;
}
