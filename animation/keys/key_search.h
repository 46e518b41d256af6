// Finding the segment of a sorted key list that contains a time. Controllers use the
// binary search over their key times; the linear scan is the plain definition it must
// agree with.
#pragma once

#include <cstddef>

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

// The index of the key in force at time among count >= 1 keys whose times should be
// sorted: 0 at or before the first key, the last index at or after the last key, else
// the last key whose time is at or before time. A key moved since the last sort (its
// time changed in place) is found all the same: the segment the binary search finds is
// checked, and when it does not hold the time a linear scan decides.
inline std::size_t locate_key(const i32* times, std::size_t count, i32 time) {
  const int n = static_cast<int>(count);
  if (time <= times[0]) {
    return 0;
  }
  if (time >= times[n - 1]) {
    return count - 1;
  }
  const int found = find_next_key(times, n, time);
  if (times[found - 1] <= time && time < times[found]) {
    return static_cast<std::size_t>(found - 1);
  }
  for (int i = 1; i < n - 1; ++i) {
    if (times[i] > time) {
      return static_cast<std::size_t>(i - 1);
    }
  }
  return count - 2;
}
