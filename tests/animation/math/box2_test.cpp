#include <gtest/gtest.h>

#include "animation/math/box2.h"
#include "tests/animation/math/math_expect.h"

inline std::ostream& operator<<(std::ostream& os, const Box2C& b) {
  return os << "[" << b.min << " " << b.max << "]";
}

namespace {

TEST(Box2, Normalize) {
  struct Case {
    Box2C in, out;
  } cases[] = {
      {{{2, 2}, {0, 0}}, {{0, 0}, {2, 2}}},      // both axes swapped
      {{{0, 0}, {2, 2}}, {{0, 0}, {2, 2}}},      // already ordered
      {{{2, 0}, {-1, 3}}, {{-1, 0}, {2, 3}}},    // only x swapped
      {{{1, 5}, {1, -5}}, {{1, -5}, {1, 5}}},    // only y swapped, empty in x
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.in.normalize(), c.out) << c.in;
  }
}

TEST(Box2, TrimIntersectsOrCollapsesOntoNearestEdge) {
  const Box2C unit({0, 0}, {1, 1});
  struct Case {
    Box2C box, other, out;
  } cases[] = {
      {{{5, 5}, {6, 6}}, unit, {{1, 1}, {1, 1}}},                 // beyond max on both axes
      {{{-3, -3}, {-2, -2}}, unit, {{0, 0}, {0, 0}}},             // below min on both axes
      {{{0.25f, 0.25f}, {0.5f, 0.75f}}, unit, {{0.25f, 0.25f}, {0.5f, 0.75f}}},  // inside
      {{{0.5f, 0.5f}, {2, 2}}, unit, {{0.5f, 0.5f}, {1, 1}}},     // overlaps max corner
      {{{-1, -1}, {2, 2}}, unit, unit},                           // contains other
      {{{2, 2}, {0.5f, 0.5f}}, unit, {{0.5f, 0.5f}, {1, 1}}},     // reversed box normalised first
      {{{0.25f, 5}, {0.5f, 6}}, unit, {{0.25f, 1}, {0.5f, 1}}},   // x overlaps, y beyond
      {{{-2, 0.25f}, {-1, 0.5f}}, unit, {{0, 0.25f}, {0, 0.5f}}}, // x before, y inside
      {{{1, 1}, {3, 3}}, unit, {{1, 1}, {1, 1}}},                 // touching corner
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.box.trim(c.other), c.out) << c.box << " trimmed by " << c.other;
  }
}

}  // namespace
