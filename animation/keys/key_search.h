// Finding the segment of a sorted key list that contains a time. Controllers use the
// binary search; the linear scan is the plain definition it must agree with.
#pragma once

#include "animation/keys/key.h"

// Both take count >= 2 keys with keys[0].time < time < keys[count - 1].time and
// return the first index i >= 1 whose key time is above time. On a sorted list the
// two agree; on any list the result stays within [1, count - 1].
inline int find_next_key_linear(KeyC* const* keys, int count, i32 time) {
  for (int i = 1; i < count - 1; ++i) {
    if (keys[i]->time() > time) {
      return i;
    }
  }
  return count - 1;
}

inline int find_next_key(KeyC* const* keys, int count, i32 time) {
  int low = 1;
  int high = count - 1;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (keys[middle]->time() > time) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}
