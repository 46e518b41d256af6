// Animation keys of outside formats as the scene model's tracks: keys at times in
// seconds, linear, step or cubic spline, become keys in scene ticks that a linear track
// goes through exactly (step keys held until a tick before the next, cubic splines taken
// at every frame); rotations as the turns from key to key that rotation tracks keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "animation/math/quat.h"
#include "animation/math/vector3.h"
#include "wzr/tracks/morph_key.h"
#include "wzr/tracks/point3_track.h"
#include "wzr/tracks/rotation_track.h"

// Sampled keys (cubic splines, cameras and lights that inherit motion) come at most one a
// frame, and a scene's together at most this many.
inline constexpr std::size_t kMaxSamples = 2'000'000;

// Ticks and equal-length value rows.
struct SamplesC {
  std::vector<std::int32_t> ticks;
  std::vector<std::vector<float>> values;
};

enum class KeyKindC { linear, step, cubic };

// A time in seconds as a scene tick; false when it is not a number or beyond a day.
bool to_tick(double seconds, std::int32_t& tick);

// Keys at times (seconds) with values (components each, or three times that for cubic
// splines: in tangent, value, out tangent) into samples a linear track reproduces; keys
// out of order are taken in the order of their times, and keys on the same tick keep the
// last. Each sample between keys costs one of budget. False when a time is out of range
// or budget runs out.
bool sample_keys(const std::vector<double>& times, const std::vector<float>& values,
                 std::size_t components, KeyKindC kind, bool rotation, SamplesC& out,
                 std::size_t& budget);

// A linear track through the samples (three values each).
std::unique_ptr<Point3TrackC> point3_track(const SamplesC& samples);
// A linear rotation track whose keys have the orientations values at ticks.
std::unique_ptr<RotationTrackC> rotation_track(const std::vector<QuatC>& values,
                                               const std::vector<std::int32_t>& ticks);
// Tangent weights that make the morph spline blend a key's weights linearly.
void make_linear(MorphKeyC& key);
// Axis and angle of a unit quaternion, precise for the smallest turns too.
void axis_angle(const QuatC& q, Vector3C& axis, float& angle);
