/*
 * Pins down the conventions of the math helpers (rotation order, handedness, degenerate input) and
 * the bounds and repeatability of Random, using small inputs whose results can be worked out by
 * hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/math.h"
#include "engine/core/random.h"
#include "support/expect_near.h"

using namespace engine;

TEST(Rotations, EulerAppliedAboutZThenXThenY) {
  // z = 90 takes +x to +y; then x = 90 takes +y to +z; then y = 90 takes +z to +x.
  const Quat q = EulerDegrees(90.f, 90.f, 90.f);
  ExpectNear(q * Vec3(1, 0, 0), {1, 0, 0});
  // Single axes (left-handed: y = 90 turns forward to right).
  ExpectNear(EulerDegrees(0, 90, 0) * kForward, {1, 0, 0});
  ExpectNear(EulerDegrees(90, 0, 0) * kForward, {0, -1, 0});  // pitch down
  ExpectNear(EulerDegrees(0, 0, 90) * kRight, {0, 1, 0});
  // Round trip for a general rotation.
  const Vec3 e{30.f, 250.f, 10.f};
  // The x angle of 30 stays clear of 90, where y and z turn about the same axis and could not be
  // told apart.
  ExpectNear(ToEulerDegrees(EulerDegrees(e)), e, 1e-3f);
}

TEST(Rotations, LookRotationForwardAndUp) {
  const Vec3 dir = glm::normalize(Vec3(1, -1, 1));
  const Quat q = LookRotation(dir);
  ExpectNear(q * kForward, dir);
  EXPECT_NEAR(glm::dot(q * kRight, kUp), 0.f, 1e-5f);  // no roll
  // A half-turn of roll would also pass the dot product check above, so up must point upward too.
  EXPECT_GT((q * kUp).y, 0.f);
  ExpectNear(LookRotation({0, 0, 0}) * kForward, kForward);
  // Straight up is parallel to the world's up, so a cross product of the two gives no right axis.
  ExpectNear(LookRotation({0, 5, 0}) * kForward, {0, 1, 0});
  ExpectNear(LookRotation({-1, 0, 0}) * kForward, {-1, 0, 0});
}

TEST(Vectors, NormalizeRuleAndSideVector) {
  // The cutoff lies between these two lengths: the shorter vector becomes exactly zero, the longer
  // one gets unit length.
  EXPECT_EQ(Normalized(Vec3(0.00001f, 0, 0)), Vec3(0.f));
  ExpectNear(Normalized(Vec3(0.00002f, 0, 0)), {1, 0, 0});
  // The result is (z, 0, -x): level, and at right angles to the input, since 1*3 + 3*(-1) = 0.
  ExpectNear(SideVector({1, 2, 3}), {3, 0, -1});
}

TEST(RandomSource, BoundsAndSeeding) {
  Random::Seed(42);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 5000; ++i) {
    // The integer range leaves out its upper bound, so 5 is the highest value; the float range
    // below may reach its own.
    const int v = Random::Range(2, 6);
    ASSERT_GE(v, 2);
    ASSERT_LT(v, 6);
    sawLow |= v == 2;
    sawHigh |= v == 5;
    const float f = Random::Range(0.5f, 2.f);
    ASSERT_GE(f, 0.5f);
    ASSERT_LE(f, 2.f);
  }
  EXPECT_TRUE(sawLow && sawHigh);
  // Equal bounds give that bound back, although the upper one is otherwise left out.
  EXPECT_EQ(Random::Range(3, 3), 3);
  Random::Seed(7);
  const int a = Random::Range(0, 1000000);
  Random::Seed(7);
  EXPECT_EQ(Random::Range(0, 1000000), a);
}
