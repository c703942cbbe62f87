#pragma once
// Component-wise closeness of vectors, for tests: each component of `a` within `eps` of the
// same component of `b`.
#include <gtest/gtest.h>

#include "engine/core/math.h"

inline void ExpectNear(const engine::Vec3& a, const engine::Vec3& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

inline void ExpectNear(const engine::Vec2& a, const engine::Vec2& b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
}
