// The angle constants are the exact floats that stored scenes have always been drawn
// and animated with: a constant that moves by one unit in the last place moves pixels.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "animation/math/math_constants.h"

namespace {

TEST(MathConstants, KeepTheFloatsDrawingHasAlwaysUsed) {
  struct Case {
    const char* name;
    float constant;
    float written;  // the decimal the drawing and animation code was written with
  } const cases[] = {
      {"pi", kPi, 3.14159265358979f},
      {"pi / 2", kHalfPi, 1.5707964f},
      {"2 pi", kTwoPi, 6.2831855f},
      {"degrees to radians", kDegreesToRadians, 3.14159265f / 180.0f},
      {"radians to degrees, the field of view's", kRadiansToDegrees, 57.295779512896175f},
      {"radians to degrees, the node rotations'", kRadiansToDegreesInFloat, 57.295776f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(c.constant), std::bit_cast<std::uint32_t>(c.written))
        << c.name;
  }
}

}  // namespace
