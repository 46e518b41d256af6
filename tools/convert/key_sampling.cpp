#include "tools/convert/key_sampling.h"

#include <algorithm>
#include <cmath>

#include "tools/convert/assimp_scene.h"

namespace {

constexpr double kTicksPerSecond =
    static_cast<double>(kOutsideFrameSpeed) * static_cast<double>(kOutsideTicksPerFrame);
// Animations longer than a day are damaged files, not productions; this also keeps every
// tick far inside 32 bits.
constexpr double kMaxSeconds = 24.0 * 3600.0;

}  // namespace

// The angle from its cosine alone would lose a turn of a thousandth of a radian to
// rounding.
void axis_angle(const QuatC& q, Vector3C& axis, float& angle) {
  const double x = q.x;
  const double y = q.y;
  const double z = q.z;
  const double length = std::sqrt(x * x + y * y + z * z);
  if (length < 1e-30) {
    axis = Vector3C(0.0f, 0.0f, 1.0f);
    angle = 0.0f;
    return;
  }
  angle = static_cast<float>(2.0 * std::atan2(length, static_cast<double>(q.w)));
  axis = Vector3C(static_cast<float>(x / length), static_cast<float>(y / length),
                  static_cast<float>(z / length));
}

bool to_tick(double seconds, std::int32_t& tick) {
  if (!std::isfinite(seconds) || seconds < -kMaxSeconds || seconds > kMaxSeconds) {
    return false;
  }
  tick = static_cast<std::int32_t>(std::llround(seconds * kTicksPerSecond));
  return true;
}

// Keys at times (seconds) with values (components each, or three times that for cubic
// splines) into samples a linear track reproduces: linear keys as they are, step keys
// held until one tick before the next key, cubic splines at every frame between keys.
// Keys that fall on the same tick keep the last. False when a time is out of range or
// the sampling would exceed budget.
bool sample_keys(const std::vector<double>& times, const std::vector<float>& values,
                 std::size_t components, KeyKindC kind, bool rotation, SamplesC& out,
                 std::size_t& budget) {
  const std::size_t n = times.size();
  const std::size_t per_key = kind == KeyKindC::cubic ? 3 * components : components;
  if (values.size() < n * per_key) {
    return false;
  }
  auto value_of = [&](std::size_t key) {
    const std::size_t offset = key * per_key + (kind == KeyKindC::cubic ? components : 0);
    return std::vector<float>(values.begin() + static_cast<std::ptrdiff_t>(offset),
                              values.begin() + static_cast<std::ptrdiff_t>(offset + components));
  };
  auto push = [&](std::int32_t tick, std::vector<float> row) {
    if (!out.ticks.empty() && out.ticks.back() >= tick) {
      if (out.ticks.back() == tick) {
        out.values.back() = std::move(row);
      }
      return;
    }
    out.ticks.push_back(tick);
    out.values.push_back(std::move(row));
  };
  if (!std::is_sorted(times.begin(), times.end())) {
    // Some readers hand over keys out of order (LightWave's repeating motions): taken in
    // the order of their times, equal times in the file's order.
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k) {
      order[k] = k;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    std::vector<double> sorted_times(n);
    std::vector<float> sorted_values(n * per_key);
    for (std::size_t k = 0; k < n; ++k) {
      sorted_times[k] = times[order[k]];
      std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(order[k] * per_key), per_key,
                  sorted_values.begin() + static_cast<std::ptrdiff_t>(k * per_key));
    }
    if (!std::is_sorted(sorted_times.begin(), sorted_times.end())) {
      return false;  // a time that is not a number
    }
    return sample_keys(sorted_times, sorted_values, components, kind, rotation, out, budget);
  }
  std::vector<std::int32_t> ticks(n);
  for (std::size_t k = 0; k < n; ++k) {
    if (!to_tick(times[k], ticks[k])) {
      return false;
    }
  }
  for (std::size_t k = 0; k < n; ++k) {
    push(ticks[k], value_of(k));
    if (k + 1 == n) {
      break;
    }
    if (kind == KeyKindC::step && ticks[k + 1] - 1 > ticks[k]) {
      push(ticks[k + 1] - 1, value_of(k));
    } else if (kind == KeyKindC::cubic) {
      const double span = times[k + 1] - times[k];
      const float* v0 = &values[k * per_key + components];
      const float* b0 = &values[k * per_key + 2 * components];
      const float* a1 = &values[(k + 1) * per_key];
      const float* v1 = &values[(k + 1) * per_key + components];
      for (std::int32_t tick = (ticks[k] / kOutsideTicksPerFrame + 1) * kOutsideTicksPerFrame;
           tick < ticks[k + 1]; tick += kOutsideTicksPerFrame) {
        if (budget == 0) {
          return false;
        }
        --budget;
        const double s = (tick / kTicksPerSecond - times[k]) / span;
        const double s2 = s * s;
        const double s3 = s2 * s;
        const double h1 = 2 * s3 - 3 * s2 + 1;
        const double h2 = s3 - 2 * s2 + s;
        const double h3 = -2 * s3 + 3 * s2;
        const double h4 = s3 - s2;
        std::vector<float> row(components);
        double length = 0.0;
        for (std::size_t c = 0; c < components; ++c) {
          const double v = h1 * v0[c] + h2 * span * b0[c] + h3 * v1[c] + h4 * span * a1[c];
          row[c] = static_cast<float>(v);
          length += v * v;
        }
        if (rotation && length > 0.0) {
          for (float& c : row) {
            c = static_cast<float>(c / std::sqrt(length));
          }
        }
        push(tick, std::move(row));
      }
    }
  }
  return true;
}

std::unique_ptr<Point3TrackC> point3_track(const SamplesC& samples) {
  auto track = std::make_unique<Point3TrackC>();
  track->set_interpolation(TRACK_LINEAR);
  for (std::size_t i = 0; i < samples.ticks.size(); ++i) {
    Point3KeyC& key = track->new_key();
    key.time = samples.ticks[i];
    key.value = {samples.values[i][0], samples.values[i][1], samples.values[i][2]};
  }
  track->prepare();
  return track;
}

// Rotation keys hold each key's turn from the key before; the values at the keys are
// rebuilt by the track as products, so each turn is taken from the value the track will
// have rebuilt, not from the file's previous key, and no error adds up.
std::unique_ptr<RotationTrackC> rotation_track(const std::vector<QuatC>& values,
                                               const std::vector<std::int32_t>& ticks) {
  auto track = std::make_unique<RotationTrackC>();
  track->set_interpolation(TRACK_LINEAR);
  QuatC rebuilt;
  for (std::size_t i = 0; i < values.size(); ++i) {
    QuatC turn = (i == 0 ? values[i] : rebuilt.conjugate() * values[i]).normalize();
    if (turn.w < 0.0f) {
      turn = -turn;
    }
    RotationKeyC& key = track->new_key();
    key.time = ticks[i];
    axis_angle(turn, key.axis, key.angle);
    rebuilt = i == 0 ? QuatC::from_axis_angle(key.axis, key.angle)
                     : rebuilt * QuatC::from_axis_angle(key.axis, key.angle);
  }
  track->prepare(true);
  return track;
}

// Keys whose weights blend linearly: the morph spline with these tangent weights makes
// each key's tangents the differences of its own segment.
void make_linear(MorphKeyC& key) {
  key.tension = 0.0f;
  key.in_weight_incoming = 1.0f;
  key.in_weight_outgoing = 0.0f;
  key.out_weight_incoming = 0.0f;
  key.out_weight_outgoing = 1.0f;
}
