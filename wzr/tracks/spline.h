// The interpolation arithmetic the scene tracks share: the ease curve, the Hermite
// basis, locating the segment of a time (with looping before and after the keys), and
// Kochanek-Bartels tangents for float and vector keys.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "wzr/tracks/track_base.h"

namespace wzr {

// Maps a segment fraction through the ease values of the segment's two keys.
float ease_curve(float u, float ease_out_of_first, float ease_in_of_second);

struct HermiteBasis {
  float h1, h2, h3, h4;
};
inline HermiteBasis hermite_basis(float u) {
  const float u2 = u * u;
  const float u3 = u2 * u;
  return {2.0f * u3 - 3.0f * u2 + 1.0f, 3.0f * u2 - 2.0f * u3, u3 - 2.0f * u2 + u, u3 - u2};
}

// Where a time falls among the keys: either on the value of one key (inside false),
// or inside the segment that ends at key index with the eased fraction u.
struct TrackSegment {
  bool inside = false;
  std::size_t key = 0;
  float u = 0.0f;
};

// Needs at least two keys sorted by time.
template <typename KeyT>
TrackSegment locate_segment(const std::vector<KeyT>& keys, std::uint8_t before,
                            std::uint8_t after, std::int32_t time) {
  const std::int64_t first = keys.front().time;
  const std::int64_t last = keys.back().time;
  const std::int64_t span = last - first;
  std::int64_t t = time;
  if (t < first) {
    if ((before != TRACK_LOOP && before != TRACK_CYCLE) || span == 0) {
      return {false, 0, 0.0f};
    }
    t = last + (t - first) % span;
  } else if (t >= last) {
    if ((after != TRACK_LOOP && after != TRACK_CYCLE) || span == 0) {
      return {false, keys.size() - 1, 0.0f};
    }
    t = first + (t - first) % span;
  }
  if (first >= t) {
    return {false, 0, 0.0f};
  }
  if (t >= last) {
    return {false, keys.size() - 1, 0.0f};
  }
  std::size_t i = 1;
  while (keys[i].time <= t) {
    ++i;
  }
  const KeyT& a = keys[i - 1];
  const KeyT& b = keys[i];
  const float u = static_cast<float>(t - a.time) /
                  static_cast<float>(static_cast<std::int64_t>(b.time) - a.time);
  return {true, i, ease_curve(u, a.ease_out, b.ease_in)};
}

// Float and vector keys: evaluation of a prepared track (works for float and Vector3C
// values alike).
template <typename KeyT, typename ValueT>
ValueT evaluate_keys(const std::vector<KeyT>& keys, std::uint8_t before, std::uint8_t after,
                     std::uint8_t interpolation, std::int32_t time) {
  if (keys.empty()) {
    return ValueT{};
  }
  if (keys.size() == 1) {
    return keys.front().value;
  }
  const TrackSegment segment = locate_segment(keys, before, after, time);
  if (!segment.inside) {
    return keys[segment.key].value;
  }
  const KeyT& a = keys[segment.key - 1];
  const KeyT& b = keys[segment.key];
  const float u = segment.u;
  if (interpolation == TRACK_LINEAR) {
    return a.value + (b.value - a.value) * u;
  }
  const HermiteBasis h = hermite_basis(u);
  return a.value * h.h1 + b.value * h.h2 + a.out_tangent * h.h3 + b.in_tangent * h.h4;
}

// The tangents of key i from its neighbours p and x (the inner-key rule).
template <typename KeyT>
void inner_tangents(std::vector<KeyT>& keys, std::size_t p, std::size_t i, std::size_t x) {
  const double first = keys.front().time;
  const double last = keys.back().time;
  double tp = keys[p].time;
  const double ti = keys[i].time;
  double tx = keys[x].time;
  if (tp >= tx) {
    tx += last - first;
  }
  if (tp >= ti) {
    tp += first - last;
  }
  const float f = 1.0f / (static_cast<float>(tx - tp) * 0.5f);
  const float g = f * static_cast<float>(ti - tp);
  const float d = f * static_cast<float>(tx - ti);
  KeyT& key = keys[i];
  const float c = key.continuity;
  const float t = key.tension;
  const float b = key.bias;
  const float ac = std::fabs(c);
  const float g2 = ac + g - ac * g;
  const float d2 = ac + d - ac * d;
  const auto dp = key.value - keys[p].value;
  const auto dx = keys[x].value - key.value;
  key.in_tangent = dx * ((1 - t) * (1 + c) * (1 - b) / 2 * g2) +
                   dp * ((1 - t) * (1 - c) * (1 + b) / 2 * g2);
  key.out_tangent = dp * ((1 - t) * (1 + c) * (1 + b) / 2 * d2) +
                    dx * ((1 - t) * (1 - c) * (1 - b) / 2 * d2);
}

template <typename KeyT>
void prepare_tangents(std::vector<KeyT>& keys, std::uint8_t before, std::uint8_t after,
                      std::uint8_t interpolation) {
  const std::size_t n = keys.size();
  if (interpolation != TRACK_TCB || n < 2) {
    return;
  }
  if (n == 2) {
    const auto delta = keys[1].value - keys[0].value;
    keys[0].out_tangent = delta * (1 - keys[0].tension);
    keys[1].in_tangent = delta * (1 - keys[1].tension);
    return;
  }
  for (std::size_t i = 1; i + 1 < n; ++i) {
    inner_tangents(keys, i - 1, i, i + 1);
  }
  if (before == TRACK_CYCLE) {
    inner_tangents(keys, n - 2, 0, 1);
  } else {
    keys[0].out_tangent =
        ((keys[1].value - keys[0].value) * 3 - keys[1].in_tangent) * (1 - keys[0].tension) * 0.5f;
  }
  if (after == TRACK_CYCLE) {
    inner_tangents(keys, n - 2, n - 1, 1);
  } else {
    keys[n - 1].in_tangent = ((keys[n - 1].value - keys[n - 2].value) * 3 -
                              keys[n - 2].out_tangent) *
                             (1 - keys[n - 1].tension) * 0.5f;
  }
}

}  // namespace wzr
