// RGBA colour with float channels (nominally 0 to 1): colour parameters, materials,
// fog and background colours. Passed by reference between modules; it has no virtual
// operations, so its layout is exactly r, g, b, a.
#pragma once

#include <cstdint>

class ColorC {
 public:
  ColorC() = default;
  ColorC(float r, float g, float b, float a) : r(r), g(g), b(b), a(a) {}
  ColorC(const ColorC&) = default;
  ColorC& operator=(const ColorC&) = default;

  bool operator==(const ColorC& other) const {
    return r == other.r && g == other.g && b == other.b && a == other.a;
  }

  ColorC operator+(const ColorC& other) const {
    return {r + other.r, g + other.g, b + other.b, a + other.a};
  }
  ColorC operator-(const ColorC& other) const {
    return {r - other.r, g - other.g, b - other.b, a - other.a};
  }
  ColorC operator*(float scale) const { return {r * scale, g * scale, b * scale, a * scale}; }

  // Sets every channel from a byte, 255 becoming 1.
  void convert_from_uchar(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          std::uint8_t alpha);

  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;
};

inline ColorC operator*(float scale, const ColorC& c) { return c * scale; }
