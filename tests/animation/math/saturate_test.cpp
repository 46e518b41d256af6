#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "animation/math/saturate.h"

namespace {

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

TEST(Saturate, TruncatesTowardZeroAndHoldsTheEnds) {
  struct Case {
    double value;
    std::int32_t expected;
  } const cases[] = {
      {1.9, 1},  // truncated, not rounded
      {-1.9, -1},
      {-0.5, 0},
      {2147483646.9, kMax - 1},  // just inside the top
      {2147483647.0, kMax},
      {2147483647.9, kMax},
      {1e300, kMax},
      {kInfinity, kMax},
      {-2147483647.5, kMin + 1},  // just inside the bottom
      {-2147483648.0, kMin},
      {-2147483648.9, kMin},
      {-kInfinity, kMin},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {2147483648.0f, kMax},  // a float at 2^31, the first past the top
      {-2147483648.0f, kMin},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(truncate_to_i32(c.value), c.expected) << c.value;
  }
}

}  // namespace
