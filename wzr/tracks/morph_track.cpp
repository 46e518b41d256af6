/*
 * Blends key weights into one weight per morph target, then sums the targets with them.
 * evaluate_weights finds the segment around a time and turns the spline into at most four factors
 * on neighbouring keys; evaluate applies the result to the vertices. Keys must be sorted by time.
 * The before, after and interpolation modes are not consulted: outside the keys the nearest end
 * key holds.
 */
#include "wzr/tracks/morph_track.h"

#include <utility>

#include "wzr/tracks/spline.h"

namespace {

struct Coefficient {
  std::size_t key;
  float weight;
};

}  // namespace

std::vector<float> MorphTrackC::evaluate_weights(std::int32_t time,
                                                 std::size_t target_count) const {
  std::vector<float> weights(target_count, 0.0f);
  if (keys_.empty()) {
    if (target_count > 0) {
      weights[0] = 1.0f;
    }
    return weights;
  }
  const std::size_t n = keys_.size();
  // j is the key the segment starts at; -1 stands for a time before the first key.
  std::ptrdiff_t j = static_cast<std::ptrdiff_t>(n) - 1;
  // Finds the first key at or after the time. With keys at 0, 10 and 20, time 15 stops at k = 2,
  // so j = 1 and x = 0.5; past 20, j stays 2.
  for (std::size_t k = 0; k < n; ++k) {
    if (keys_[k].time >= time) {
      j = (k == 0 && keys_[k].time == time) ? 0 : static_cast<std::ptrdiff_t>(k) - 1;
      break;
    }
  }
  std::vector<Coefficient> coefficients;
  if (n == 1 || j < 0) {
    coefficients.push_back({0, 1.0f});
  } else {
    const std::size_t s = static_cast<std::size_t>(j);
    float x = 0.0f;
    const bool single = s == n - 1;
    if (!single) {
      x = static_cast<float>(static_cast<std::int64_t>(time) - keys_[s].time) /
          static_cast<float>(static_cast<std::int64_t>(keys_[s + 1].time) - keys_[s].time);
    }
    if (single || x == 0.0f) {
      coefficients.push_back({s, 1.0f});
    } else if (n == 2) {
      coefficients.push_back({s, 1.0f - x});
      coefficients.push_back({s + 1, x});
    } else {
      const wzr::HermiteBasis h = wzr::hermite_basis(x);
      if (s == 0) {
        const MorphKeyC& k1 = keys_[1];
        // Key 0 has no earlier neighbour, so its tangent is three times the step to key 1 less key
        // 1's incoming tangent, times (1 - tension) / 2. At x = 0.5, with tension 0 and both in
        // weights 0.5, the factors are 0.40625, 0.6875 and -0.09375, which sum to 1.
        const float a = (1.0f - keys_[0].tension) * h.h3 * 0.5f;
        const float d = h.h4 - a;
        coefficients.push_back({0, h.h1 - 3.0f * a - d * k1.in_weight_incoming});
        coefficients.push_back(
            {1, h.h2 + 3.0f * a + d * (k1.in_weight_incoming - k1.in_weight_outgoing)});
        coefficients.push_back({2, d * k1.in_weight_outgoing});
      } else if (s + 1 == n - 1) {
        const MorphKeyC& kj = keys_[s];
        // The same end rule mirrored: the last key's tangent comes from the step before it and key
        // s's outgoing tangent.
        const float b = (1.0f - keys_[s + 1].tension) * h.h4 * 0.5f;
        const float d = h.h3 - b;
        coefficients.push_back({s - 1, -d * kj.out_weight_incoming});
        coefficients.push_back(
            {s, d * (kj.out_weight_incoming - kj.out_weight_outgoing) + h.h1 - 3.0f * b});
        coefficients.push_back({s + 1, 3.0f * b + d * kj.out_weight_outgoing + h.h2});
      } else {
        const MorphKeyC& kj = keys_[s];
        const MorphKeyC& kn = keys_[s + 1];
        // Keys s - 1 and s + 2 exist here, as the first and last segments were taken above.
        coefficients.push_back({s - 1, -kj.out_weight_incoming * h.h3});
        coefficients.push_back({s, (kj.out_weight_incoming - kj.out_weight_outgoing) * h.h3 +
                                       h.h1 - kn.in_weight_incoming * h.h4});
        coefficients.push_back({s + 1, (kn.in_weight_incoming - kn.in_weight_outgoing) * h.h4 +
                                           kj.out_weight_outgoing * h.h3 + h.h2});
        coefficients.push_back({s + 2, kn.in_weight_outgoing * h.h4});
      }
    }
  }
  for (const Coefficient& c : coefficients) {
    const std::vector<float>& key_weights = keys_[c.key].weights;
    // A key with fewer weights than targets adds nothing to the remaining ones.
    const std::size_t count = std::min(target_count, key_weights.size());
    for (std::size_t m = 0; m < count; ++m) {
      weights[m] += c.weight * key_weights[m];
    }
  }
  return weights;
}

void MorphTrackC::evaluate(std::int32_t time, const MorphTargetList& targets,
                           Vector3C* vertices, std::size_t vertex_count) const {
  const std::vector<float> weights = evaluate_weights(time, targets.size());
  for (std::size_t v = 0; v < vertex_count; ++v) {
    Vector3C sum;
    for (std::size_t m = 0; m < targets.size(); ++m) {
      if (v < targets[m].size()) {
        sum += targets[m][v] * weights[m];
      }
    }
    vertices[v] = sum;
  }
}
