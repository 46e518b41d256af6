// The angle constants the host and every module compute with, each written once, as
// floats (the type the drawing and animation code works in). A few readers and
// drawing steps keep decimal approximations of their own next to the code that uses
// them, because stored scenes have always been evaluated with exactly those values.
#pragma once

#include <numbers>

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kHalfPi = kPi / 2.0f;
inline constexpr float kTwoPi = 2.0f * kPi;
// pi / 180 divided in float.
inline constexpr float kDegreesToRadians = kPi / 180.0f;
// 180 / pi rounded once to float (57.29578): field-of-view angles reach the viewport
// in degrees through it.
inline constexpr float kRadiansToDegrees = static_cast<float>(180.0 / std::numbers::pi);
// 180 / pi divided in float (57.295776), one unit in the last place below
// kRadiansToDegrees: scene nodes are rotated with it. Pictures of stored scenes hold
// both, so the two are never merged.
inline constexpr float kRadiansToDegreesInFloat = 180.0f / kPi;
