#include "animation/math/color.h"

namespace {
// 1/255 rounded to float, as stored colours have always been converted.
constexpr float kByteToUnit = 0.003921569f;
}  // namespace

void ColorC::convert_from_uchar(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                std::uint8_t alpha) {
  r = red * kByteToUnit;
  g = green * kByteToUnit;
  b = blue * kByteToUnit;
  a = alpha * kByteToUnit;
}
