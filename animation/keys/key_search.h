// Finding the segment of a sorted key list that contains a time. Controllers use the
// binary search over their key times; the linear scan is the plain definition it must
// agree with.
#pragma once

#include "animation/keys/key.h"

// Both take count >= 2 times with times[0] < time < times[count - 1] and return the
// first index i >= 1 whose time is above time. On sorted times the two agree; on any
// times the result stays within [1, count - 1].
inline int find_next_key_linear(const i32* times, int count, i32 time) {
  for (int i = 1; i < count - 1; ++i) {
    if (times[i] > time) {
      return i;
    }
  }
  return count - 1;
}

inline int find_next_key(const i32* times, int count, i32 time) {
  // Halving without a data-dependent branch: with random times a branch would be
  // mispredicted about every other step.
  const i32* base = times + 1;
  int length = count - 1;
  while (length > 1) {
    const int half = length / 2;
    base = base[half] <= time ? base + half : base;
    length -= half;
  }
  const int found = static_cast<int>(base - times) + (*base <= time ? 1 : 0);
  return found < count - 1 ? found : count - 1;
}
