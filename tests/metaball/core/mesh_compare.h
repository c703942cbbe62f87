/*
 * Compares two meshes array by array: ExpectSameMesh passes each pair to SameBits and records a
 * non-fatal failure for it, so one differing array does not hide the others.
 */
#pragma once
// Bit-for-bit mesh comparison for the metaball tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/geometry/mesh.h"

template <class T>
::testing::AssertionResult SameBits(const char* what, const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) {
    return ::testing::AssertionFailure() << what << ": " << a.size() << " entries vs " << b.size();
  }
  for (size_t i = 0; i < a.size(); ++i) {
    // Comparing bytes tells 0.f from -0.f and accepts identical NaNs, unlike ==; padding bytes in
    // T would be compared too.
    if (std::memcmp(&a[i], &b[i], sizeof(T)) != 0) {
      return ::testing::AssertionFailure() << what << ": entry " << i << " of " << a.size() << " differs";
    }
  }
  return ::testing::AssertionSuccess();
}

inline void ExpectSameMesh(const engine::Mesh& a, const engine::Mesh& b) {
  EXPECT_TRUE(SameBits("vertices", a.vertices, b.vertices));
  EXPECT_TRUE(SameBits("normals", a.normals, b.normals));
  EXPECT_TRUE(SameBits("uv", a.uv, b.uv));
  EXPECT_TRUE(SameBits("colors", a.colors, b.colors));
  EXPECT_TRUE(SameBits("boneWeights", a.boneWeights, b.boneWeights));
  EXPECT_TRUE(SameBits("triangles", a.triangles, b.triangles));
}
