// The one conversion of a computed double (or float) to a 32-bit count or tick that
// stays defined for every input: times and counts computed from document values can be
// anything, and a plain cast of an out-of-range value is undefined.
#pragma once

#include <cstdint>
#include <limits>

// value truncated toward zero and held at the ends of the i32 range; NaN gives 0.
inline std::int32_t truncate_to_i32(double value) {
  if (value != value) {
    return 0;
  }
  if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(value);
}
