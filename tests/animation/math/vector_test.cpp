/*
 * Checks the value semantics of the vector and colour types and the memory layout shared by the
 * math types. Traits and sizes are asserted at compile time, while field distances are measured on
 * live objects at run time. The arithmetic tests mostly use numbers that floats hold exactly and
 * compare with EXPECT_EQ; normalisation, which rounds, goes through near3.
 */
#include <cstddef>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

#include "animation/math/box2.h"
#include "animation/math/color.h"
#include "tests/animation/math/math_expect.h"

namespace {

// Returns the distance in bytes from first to second, negative if second lies lower. Both must be
// fields of the same object. Measuring addresses avoids offsetof, which C++ supports only
// conditionally for classes with virtual functions.
template <typename T, typename F>
std::ptrdiff_t offset_between(const T& object, const F& first, const F& second) {
  (void)object;
  return reinterpret_cast<const char*>(&second) - reinterpret_cast<const char*>(&first);
}

// Modules built separately exchange these by reference: the virtual destructor and
// the field order must not drift.
TEST(MathLayout, VirtualDestructorAndFieldOrder) {
  static_assert(std::has_virtual_destructor_v<Vector2C>);
  static_assert(std::has_virtual_destructor_v<Vector3C>);
  static_assert(std::has_virtual_destructor_v<Box2C>);
  static_assert(std::has_virtual_destructor_v<Matrix2C>);
  static_assert(std::has_virtual_destructor_v<Matrix3C>);
  static_assert(std::has_virtual_destructor_v<QuatC>);
  // A colour has no virtual table pointer and is exactly four packed floats. Standard layout also
  // puts the first field at the object's own address, which the offset check on c.a below relies
  // on.
  static_assert(!std::is_polymorphic_v<ColorC>);
  static_assert(std::is_standard_layout_v<ColorC> && sizeof(ColorC) == 4 * sizeof(float));
  // Both sizes are valid: a 4-byte pointer plus 12 bytes makes 16, while an 8-byte pointer makes
  // 20, padded to 24 for alignment.
  static_assert(sizeof(Vector3C) == sizeof(void*) + 3 * sizeof(float) ||
                sizeof(Vector3C) == sizeof(void*) + 4 * sizeof(float));

  const Vector2C v2;
  EXPECT_EQ(offset_between(v2, v2.x, v2.y), 4);
  const Vector3C v3;
  EXPECT_EQ(offset_between(v3, v3.x, v3.z), 8);
  const QuatC q;
  EXPECT_EQ(offset_between(q, q.x, q.w), 12);
  const ColorC c;
  EXPECT_EQ(reinterpret_cast<const char*>(&c.a) - reinterpret_cast<const char*>(&c), 12);
  const Box2C box;
  // Only the order is fixed here, because each corner brings its own table pointer and the
  // distance depends on the platform's pointer size.
  EXPECT_GT(offset_between(box, box.min.x, box.max.x), 0);
  const Matrix3C m;
  // The rows form one array, so the step from row 0 to row 3 is three whole vectors, including
  // their table pointers and padding.
  EXPECT_EQ(offset_between(m, m.m[0].x, m.m[3].x), 3 * static_cast<std::ptrdiff_t>(sizeof(Vector3C)));
}

TEST(Vector2, ConstructionAndEquality) {
  const float raw[2] = {1.5f, -2.0f};
  EXPECT_EQ(Vector2C(raw), Vector2C(1.5f, -2.0f));
  EXPECT_EQ(Vector2C(), Vector2C(0.0f, 0.0f));

  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Vector2C a, b;
    bool equal;
  } cases[] = {
      {{1, 2}, {1, 2}, true},
      {{1, 2}, {1, 3}, false},          // y differs
      {{1, 2}, {0, 2}, false},          // x differs
      {{0.0f, 0}, {-0.0f, 0}, true},    // signed zeros are equal
      {{nan, 2}, {nan, 2}, false},      // a NaN component is never equal
      {{1, nan}, {1, nan}, false},
  };
  // Both operators are checked so that they stay exact opposites: for a NaN component == is false
  // and != must be true.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << c.a << " vs " << c.b;
    EXPECT_EQ(c.a != c.b, !c.equal) << c.a << " vs " << c.b;
  }
}

TEST(Vector2, Arithmetic) {
  const Vector2C a(3, 4), b(1, -2);
  EXPECT_EQ(a + b, Vector2C(4, 2));
  EXPECT_EQ(a - b, Vector2C(2, 6));
  EXPECT_EQ(a * 2.0f, Vector2C(6, 8));
  EXPECT_EQ(0.5f * a, Vector2C(1.5f, 2));
  EXPECT_EQ(-a, Vector2C(-3, -4));
  // 3*1 + 4*(-2) = -5, and the length is that of the 3-4-5 triangle.
  EXPECT_FLOAT_EQ(a.dot(b), -5.0f);
  EXPECT_FLOAT_EQ(a.length(), 5.0f);
}

TEST(Vector3, ConstructionAndEquality) {
  const float raw[3] = {1, 2, 3};
  EXPECT_EQ(Vector3C(raw), Vector3C(1, 2, 3));
  EXPECT_EQ(Vector3C(), Vector3C(0, 0, 0));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN, and the difference in the next check, sit in z, so an equality that stopped after x
  // and y would fail both.
  EXPECT_FALSE(Vector3C(1, 2, nan) == Vector3C(1, 2, nan));
  EXPECT_FALSE(Vector3C(1, 2, 3) == Vector3C(1, 2, 4));
}

TEST(Vector3, Normalize) {
  struct Case {
    Vector3C in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},           // zero stays zero, no NaN
      {{3, 4, 0}, {0.6f, 0.8f, 0}},
      {{0, 0, -2}, {0, 0, -1}},
      {{1, 1, 1}, {0.57735026f, 0.57735026f, 0.57735026f}},
      {{1e-3f, 0, 1e-3f}, {0.70710677f, 0, 0.70710677f}},
      {{0, -1e4f, 0}, {0, -1, 0}},
  };
  // The short input (0.001, 0, 0.001) still has to reach full unit length, so the guard for zero
  // must not swallow small vectors.
  for (const Case& c : cases) {
    EXPECT_TRUE(near3(c.in.normalize(), c.out)) << "from " << c.in;
  }
  // The table above would accept a residue of up to 1e-6; this requires exact zeros.
  EXPECT_EQ(Vector3C(0, 0, 0).normalize(), Vector3C(0, 0, 0));
}

TEST(Vector3, Cross) {
  struct Case {
    Vector3C a, b, out;
  } cases[] = {
      {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},   // anticommutative
      {{1, 2, 3}, {4, 5, 6}, {-3, 6, -3}},
      {{2, 4, 6}, {1, 2, 3}, {0, 0, 0}},    // parallel
  };
  // For (1, 2, 3) x (4, 5, 6): 2*6 - 3*5 = -3, 3*4 - 1*6 = 6 and 1*5 - 2*4 = -3.
  for (const Case& c : cases) {
    EXPECT_EQ(c.a.cross(c.b), c.out) << c.a << " x " << c.b;
  }
}

TEST(Vector3, Arithmetic) {
  const Vector3C a(1, 2, 2), b(0, -1, 4);
  EXPECT_EQ(a + b, Vector3C(1, 1, 6));
  EXPECT_EQ(a - b, Vector3C(1, 3, -2));
  EXPECT_EQ(a * 3.0f, Vector3C(3, 6, 6));
  EXPECT_EQ(2.0f * a, Vector3C(2, 4, 4));
  EXPECT_EQ(-b, Vector3C(0, 1, -4));
  EXPECT_FLOAT_EQ(a.dot(b), 6.0f);
  EXPECT_FLOAT_EQ(a.length(), 3.0f);
  // Works on a copy because the compound operators change their left side: (1, 1, 6) doubled is
  // (2, 2, 12).
  Vector3C c = a;
  c += b;
  c *= 2.0f;
  EXPECT_EQ(c, Vector3C(2, 2, 12));
}

TEST(Color, ConvertFromBytes) {
  // Starts from 9 in each channel, so one that the conversion failed to write would show.
  ColorC c(9, 9, 9, 9);
  c.convert_from_uchar(0, 51, 128, 255);
  EXPECT_EQ(c.r, 0.0f);
  // Each channel is the byte times 1/255 rounded to float, not a division.
  EXPECT_EQ(c.g, 51 * 0.003921569f);
  EXPECT_EQ(c.b, 128 * 0.003921569f);
  EXPECT_EQ(c.a, 255 * 0.003921569f);
  EXPECT_NEAR(c.g, 0.2f, 1e-6f);
  EXPECT_NEAR(c.a, 1.0f, 1e-6f);
}

TEST(Color, Arithmetic) {
  const ColorC a(0.5f, 0.25f, 1, 1), b(0.25f, 0.25f, 0, 0.5f);
  // Results are not clamped to 1: alpha becomes 1 + 0.5 = 1.5.
  EXPECT_EQ(a + b, ColorC(0.75f, 0.5f, 1, 1.5f));
  EXPECT_EQ(a - b, ColorC(0.25f, 0, 1, 0.5f));
  EXPECT_EQ(a * 2.0f, ColorC(1, 0.5f, 2, 2));
  EXPECT_EQ(ColorC(), ColorC(0, 0, 0, 0));
}

}  // namespace
