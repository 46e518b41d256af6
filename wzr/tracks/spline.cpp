/*
 * Eases a segment fraction: it speeds up over the first a, runs steadily, then slows over the last
 * b.
 */
#include "wzr/tracks/spline.h"

namespace wzr {

float ease_curve(float u, float a, float b) {
  if (u == 0.0f || u == 1.0f) {
    return u;
  }
  const float s = a + b;
  if (s == 0.0f) {
    return u;
  }
  if (s > 1.0f) {
    a /= s;
    b /= s;
  }
  // With a = b = 0.5, k is 1 and u = 0.25 gives 0.125.
  const float k = 1.0f / (2.0f - a - b);
  if (u < a) {
    return u * u * k / a;
  }
  if (u < 1.0f - b) {
    return k * (2.0f * u - a);
  }
  return 1.0f - (1.0f - u) * (1.0f - u) * k / b;
}

}  // namespace wzr
