/*
 * Pins the row-vector convention of the 2D and 3D affine matrices: a point multiplies from the
 * left, the last row is the translation, and A * B applies A first. Hand-worked cases with small
 * exact numbers use EXPECT_EQ, while random rotations and affine matrices go through near3 and
 * near_matrix with tolerances fitted to their magnitudes. The later tests tie set_rot to the
 * quaternion product, so a change of convention in either type shows up here. Generators have
 * constant seeds, so a failing trial number can be run again with the same build.
 */
#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "tests/animation/math/math_expect.h"

namespace {

Matrix3C identity3() { return Matrix3C().set_identity(); }

TEST(Matrix2, BuildersAndDefault) {
  EXPECT_EQ(Matrix2C(), Matrix2C({0, 0}, {0, 0}, {0, 0}));
  EXPECT_EQ(Matrix2C().set_identity(), Matrix2C({1, 0}, {0, 1}, {0, 0}));
  EXPECT_EQ(Matrix2C().set_trans({3, -4}), Matrix2C({1, 0}, {0, 1}, {3, -4}));
  EXPECT_EQ(Matrix2C().set_scale({2, 5}), Matrix2C({2, 0}, {0, 5}, {0, 0}));
  // The builders start from the identity, not from what the matrix held.
  Matrix2C m({7, 7}, {7, 7}, {7, 7});
  EXPECT_EQ(m.set_scale({2, 5}), Matrix2C({2, 0}, {0, 5}, {0, 0}));
}

TEST(Matrix2, PointIsRowVector) {
  const Matrix2C m({1, 2}, {3, 4}, {5, 6});
  // x' = x*m0.x + y*m1.x + m2.x, y' = x*m0.y + y*m1.y + m2.y
  EXPECT_EQ(Vector2C(10, 100) * m, Vector2C(10 + 300 + 5, 20 + 400 + 6));
  // A direction ignores the translation row: 10*1 + 100*3 = 310 and 10*2 + 100*4 = 420, without
  // the 5 and 6 added above.
  EXPECT_EQ(m.transform_vector({10, 100}), Vector2C(310, 420));
}

TEST(Matrix2, ProductAddsTranslationOfRightFactor) {
  const Matrix2C a({1, 2}, {3, 4}, {5, 6});
  const Matrix2C b({7, 8}, {9, 10}, {11, 12});
  // First row: 1*7 + 2*9 = 25 and 1*8 + 2*10 = 28. The last row also gains b's translation: 5*7 +
  // 6*9 + 11 = 100.
  EXPECT_EQ(a * b, Matrix2C({25, 28}, {57, 64}, {100, 112}));

  // A x B applies A first: scale then translate, or translate then scale.
  const Matrix2C scale = Matrix2C().set_scale({2, 3});
  const Matrix2C move = Matrix2C().set_trans({1, 1});
  // Scaling first gives (2, 3) and then (3, 4); moving first gives (2, 2) and then (4, 6).
  EXPECT_EQ(Vector2C(1, 1) * (scale * move), Vector2C(3, 4));
  EXPECT_EQ(Vector2C(1, 1) * (move * scale), Vector2C(4, 6));
}

TEST(Matrix3, BuildersAndDefault) {
  EXPECT_EQ(Matrix3C(), Matrix3C({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}));
  EXPECT_EQ(identity3(), Matrix3C({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}));
  EXPECT_EQ(Matrix3C().set_trans({1, 2, 3}), Matrix3C({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 2, 3}));
  EXPECT_EQ(Matrix3C().set_scale({2, 3, 4}), Matrix3C({2, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 0}));
  EXPECT_EQ(Matrix3C().set_rot(QuatC(0, 0, 0, 1)), identity3());
}

TEST(Matrix3, ProductAndPoint) {
  const Matrix3C a({1, 2, 3}, {4, 5, 6}, {7, 8, 10}, {1, 2, 3});
  const Matrix3C b({1, 0, 2}, {0, 1, 0}, {1, 1, 1}, {5, 6, 7});
  // The last row is a's translation sent through b as a point: x = 1*1 + 2*0 + 3*1 + 5 = 9.
  EXPECT_EQ(a * b, Matrix3C({4, 5, 5}, {10, 11, 14}, {17, 18, 24}, {9, 11, 12}));
  EXPECT_EQ(Vector3C(1, 10, 100) * b, Vector3C(1 + 100 + 5, 10 + 100 + 6, 2 + 100 + 7));
  EXPECT_EQ(b.transform_vector({1, 10, 100}), Vector3C(101, 110, 102));

  const Vector3C p(0.5f, -2, 3);
  // Multiplying the matrices first or applying them one after the other must land on the same
  // point.
  EXPECT_TRUE(near3(p * (a * b), (p * a) * b, 1e-4f));
}

TEST(Matrix3, InverseOfScaleAndTranslation) {
  const Matrix3C m = Matrix3C().set_scale({2, 4, 8}) * Matrix3C().set_trans({1, 2, 3});
  // The inverse translation is the negated offset divided by the scale: -1/2, -2/4 and -3/8. The
  // scales are powers of two, so exact equality holds.
  EXPECT_EQ(m.inverse(), Matrix3C({0.5f, 0, 0}, {0, 0.25f, 0}, {0, 0, 0.125f},
                                  {-0.5f, -0.5f, -0.375f}));
}

// A matrix without an inverse yields the full identity, not infinities or NaN. The translation is
// dropped too: the case moved by (4, 5, 6) comes back with a zero last row.
TEST(Matrix3, SingularInverseIsIdentity) {
  const Matrix3C cases[] = {
      Matrix3C().set_scale({0, 1, 1}),                                   // flattened x
      Matrix3C().set_scale({1, 1, 0}) * Matrix3C().set_trans({4, 5, 6}),  // flattened z, moved
      Matrix3C(),                                                        // all zero
      Matrix3C({1, 2, 3}, {2, 4, 6}, {0, 1, 0}, {9, 9, 9}),              // dependent rows
  };
  for (const Matrix3C& m : cases) {
    EXPECT_EQ(m.determinant(), 0.0f) << m;
    EXPECT_EQ(m.inverse(), identity3()) << m;
  }
}

// Four independent normal samples, normalised, are spread evenly over all rotations. C++ leaves
// the evaluation order of the four arguments open, so another compiler may assign the same samples
// to different components.
QuatC random_unit_quat(std::mt19937& rng) {
  std::normal_distribution<float> normal(0.0f, 1.0f);
  return QuatC(normal(rng), normal(rng), normal(rng), normal(rng)).normalize();
}

TEST(Matrix3, InverseUndoesRandomAffineMatrices) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> scale(0.2f, 5.0f);
  std::uniform_real_distribution<float> offset(-100.0f, 100.0f);
  std::bernoulli_distribution flip(0.3);
  for (int trial = 0; trial < 500; ++trial) {
    // Scales of at least 0.2 keep the determinant's magnitude at 0.008 or more, well away from the
    // singular case. About three in ten trials mirror x, so negative determinants are inverted as
    // well.
    const Vector3C s(scale(rng) * (flip(rng) ? -1.0f : 1.0f), scale(rng), scale(rng));
    const Matrix3C m = Matrix3C().set_scale(s) * Matrix3C().set_rot(random_unit_quat(rng)) *
                       Matrix3C().set_trans({offset(rng), offset(rng), offset(rng)});
    const Matrix3C inv = m.inverse();
    // Translations of up to 100 through scales of 1/5 leave a few ulps of 500.
    EXPECT_TRUE(near_matrix(m * inv, identity3(), 2e-4f)) << "trial " << trial;
    EXPECT_TRUE(near_matrix(inv * m, identity3(), 2e-4f)) << "trial " << trial;
    const Vector3C p(offset(rng), offset(rng), offset(rng));
    // The scale alone can take a coordinate of 100 to 500 before the way back, so this tolerance
    // is ten times that of the matrix checks.
    EXPECT_TRUE(near3((p * m) * inv, p, 2e-3f)) << "trial " << trial;
  }
}

TEST(Matrix3, RotationIsOrthonormal) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    const Matrix3C r = Matrix3C().set_rot(random_unit_quat(rng));
    // The sign matters: unit, perpendicular rows with a determinant of -1 would be a mirror image,
    // not a rotation.
    EXPECT_NEAR(r.determinant(), 1.0f, 1e-5f);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r.m[i].length(), 1.0f, 1e-5f);
      // The index wraps round, so the pairs are 0-1, 1-2 and 2-0, which covers all three.
      EXPECT_NEAR(r.m[i].dot(r.m[(i + 1) % 3]), 0.0f, 1e-5f);
    }
    EXPECT_EQ(r.m[3], Vector3C(0, 0, 0));
  }
}

// The matrix of a product is the product of the matrices in the same order, so
// p * q rotates by p first, as the row-vector matrices do.
TEST(Matrix3, RotationOfQuaternionProductMatchesMatrixProduct) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 300; ++trial) {
    const QuatC p = random_unit_quat(rng);
    const QuatC q = random_unit_quat(rng);
    EXPECT_TRUE(near_matrix(Matrix3C().set_rot(p * q), Matrix3C().set_rot(p) * Matrix3C().set_rot(q),
                            1e-5f))
        << "p " << p << " q " << q;
  }
}

// A point times set_rot(q) is the quaternion conjugation conj(q) v q.
TEST(Matrix3, RotationMatchesQuaternionConjugation) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coord(-10.0f, 10.0f);
  for (int trial = 0; trial < 200; ++trial) {
    const QuatC q = random_unit_quat(rng);
    const Vector3C v(coord(rng), coord(rng), coord(rng));
    // The vector travels as a quaternion with w = 0. The conjugate can stand in for the inverse
    // because q has unit length.
    const QuatC rotated = q.conjugate() * QuatC(v.x, v.y, v.z, 0) * q;
    EXPECT_TRUE(near3(v * Matrix3C().set_rot(q), {rotated.x, rotated.y, rotated.z}, 1e-4f));
  }
  // A quarter turn about +z by from_axis_angle takes +x to -y for row vectors.
  const QuatC quarter = QuatC::from_axis_angle(0, 0, 1, 1.5707964f);
  EXPECT_TRUE(near3(Vector3C(1, 0, 0) * Matrix3C().set_rot(quarter), {0, -1, 0}));
}

}  // namespace
