// Comparing a drawn frame with its committed golden copy, pixel by pixel, and the
// picture that shows where they differ.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "tests/support/png_file.h"

namespace e2e {

// A pixel whose red, green and blue each differ by `channel` or less counts as equal; a
// frame passes while no more than `beyond_fraction` of its pixels differ by more.
struct FrameToleranceC {
  int channel = 0;
  double beyond_fraction = 0.0;
};

struct FrameComparisonC {
  bool same_size = false;
  int largest = 0;         // the largest channel difference of any pixel
  std::size_t beyond = 0;  // pixels with a channel beyond the tolerance
  std::size_t pixels = 0;

  bool passes(const FrameToleranceC& tolerance) const {
    return same_size && static_cast<double>(beyond) <= tolerance.beyond_fraction * static_cast<double>(pixels);
  }
};

// The largest of the red, green and blue differences of pixel i (alpha is not drawn).
inline int channel_difference(const PngC& a, const PngC& b, std::size_t i) {
  int largest = 0;
  for (std::size_t c = 0; c < 3; ++c) {
    largest = std::max(largest, std::abs(static_cast<int>(a.rgba[i * 4 + c]) - static_cast<int>(b.rgba[i * 4 + c])));
  }
  return largest;
}

inline bool same_size(const PngC& a, const PngC& b) {
  const std::size_t pixels = static_cast<std::size_t>(a.width) * a.height;
  return a.width == b.width && a.height == b.height && a.rgba.size() == pixels * 4 &&
         b.rgba.size() == pixels * 4;
}

inline FrameComparisonC compare_frames(const PngC& expected, const PngC& actual, const FrameToleranceC& tolerance) {
  FrameComparisonC result;
  result.same_size = same_size(expected, actual);
  if (!result.same_size) {
    return result;
  }
  result.pixels = static_cast<std::size_t>(expected.width) * expected.height;
  for (std::size_t i = 0; i < result.pixels; ++i) {
    const int difference = channel_difference(expected, actual, i);
    result.largest = std::max(result.largest, difference);
    if (difference > tolerance.channel) {
      ++result.beyond;
    }
  }
  return result;
}

// The expected frame dimmed to grey, with every pixel beyond the tolerance in red (from
// half to full brightness as its difference grows). Frames of different sizes give the
// actual frame unchanged.
inline PngC difference_picture(const PngC& expected, const PngC& actual, const FrameToleranceC& tolerance) {
  if (!same_size(expected, actual)) {
    return actual;
  }
  PngC picture = expected;
  for (std::size_t i = 0; i < picture.rgba.size() / 4; ++i) {
    std::uint8_t* p = &picture.rgba[i * 4];
    const int difference = channel_difference(expected, actual, i);
    if (difference > tolerance.channel) {
      p[0] = static_cast<std::uint8_t>(128 + difference / 2);
      p[1] = 0;
      p[2] = 0;
    } else {
      const auto grey = static_cast<std::uint8_t>((p[0] + p[1] + p[2]) / 9);
      p[0] = p[1] = p[2] = grey;
    }
    p[3] = 255;
  }
  return picture;
}

}  // namespace e2e
