// The grid surface mesh on caller-held power values.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/core/log.h"
#include "metaball/core/metaball_builder.h"
#include "mesh_compare.h"
#include "reference_builder.h"

namespace {

using engine::Vec3;
using MB = MetaballBuilder;

// Texture axes: with a zero offset, a vertex at (0.5, 0, 0) is expected to get uv (0.5, 0).
const Vec3 kU(1.f, 0.f, 0.f), kV(0.f, 1.f, 0.f);

struct Grid {
  int nx, ny, nz;
  std::vector<Vec3> positions;
  std::vector<float> power;
};

// x runs fastest, so point (x, y, z) sits at x + nx * (y + ny * z); index 13 of a 3x3x3 grid is
// its centre, 1 + 3 * (1 + 3 * 1).
Grid UnitGrid(int nx, int ny, int nz, float fill = 0.f) {
  Grid g{nx, ny, nz, {}, std::vector<float>(static_cast<size_t>(nx) * ny * nz, fill)};
  for (int z = 0; z < nz; ++z)
    for (int y = 0; y < ny; ++y)
      for (int x = 0; x < nx; ++x) g.positions.emplace_back(x, y, z);
  return g;
}

// Takes the grid by mutable reference because the extraction raises power values in place; a test
// that needs the input again copies the grid before calling.
std::shared_ptr<engine::Mesh> Extract(Grid& g, float threshold, bool bReverse = false) {
  return MB::Instance().CreateImplicitSurfaceMesh(g.nx, g.ny, g.nz, g.positions, g.power, bReverse, threshold, kU, kV,
                                                  Vec3(0.f));
}

TEST(CreateImplicitSurfaceMesh, TwoByTwoGridCornerMakesThreeVertices) {
  Grid g = UnitGrid(2, 2, 2);
  // The power falls from 1 to 0 along the three edges at this corner, so a threshold of 0.5 is
  // crossed halfway: (0.5 - 1) / (0 - 1) = 0.5.
  g.power[0] = 1.f;
  const auto mesh = Extract(g, 0.5f);
  ASSERT_EQ(mesh->vertices.size(), 3u);
  EXPECT_EQ(mesh->vertices[0], Vec3(0.5f, 0.f, 0.f));
  EXPECT_EQ(mesh->vertices[1], Vec3(0.f, 0.5f, 0.f));
  EXPECT_EQ(mesh->vertices[2], Vec3(0.f, 0.f, 0.5f));
  for (const Vec3& n : mesh->normals) EXPECT_EQ(glm::length(n), 0.f);
  EXPECT_EQ(mesh->uv[0], engine::Vec2(0.5f, 0.f));
  EXPECT_TRUE(mesh->triangles.empty());
  EXPECT_TRUE(mesh->colors.empty());
  EXPECT_TRUE(mesh->boneWeights.empty());
}

TEST(CreateImplicitSurfaceMesh, ThresholdRaiseIsInPlaceAndIdempotent) {
  Grid g = UnitGrid(3, 3, 3);
  g.power[13] = 0.5f;     // exactly at the threshold: inside, raised
  g.power[12] = 0.4999f;  // just below: outside, unchanged
  g.power[14] = 0.9f;
  Extract(g, 0.5f);
  EXPECT_EQ(g.power[13], 0.5f + 0.001f);
  EXPECT_EQ(g.power[12], 0.4999f);
  EXPECT_EQ(g.power[14], 0.9f);
  const std::vector<float> once = g.power;
  // Starts from 0.501 at point 13; a raise repeated on each call would give 0.502.
  Extract(g, 0.5f);
  EXPECT_EQ(g.power, once);
}

TEST(CreateImplicitSurfaceMesh, UniformGridsAreEmpty) {
  // The first two fills put all points outside, the last two inside; without a crossing edge there
  // is no surface.
  for (float fill : {0.f, 0.2f, 0.5f, 2.f}) {
    Grid g = UnitGrid(4, 5, 6, fill);
    const auto mesh = Extract(g, 0.5f);
    EXPECT_TRUE(mesh->vertices.empty()) << fill;
    EXPECT_TRUE(mesh->triangles.empty()) << fill;
  }
}

TEST(CreateImplicitSurfaceMesh, ShortArraysAreRefused) {
  Grid g = UnitGrid(4, 4, 4, 1.f);
  // The grid needs 64 powers and keeps 10, so an empty mesh and a log message are expected.
  g.power.resize(10);
  engine::LogCapture log;
  const auto mesh = Extract(g, 0.5f);
  EXPECT_TRUE(mesh->vertices.empty());
  EXPECT_TRUE(log.Contains("does not match"));
}

TEST(CreateImplicitSurfaceMesh, MatchesStraightforwardExtraction) {
  std::mt19937 rng(777);
  std::uniform_real_distribution<float> value(0.f, 1.f);
  for (int k = 0; k < 12; ++k) {
    SCOPED_TRACE("random grid " + std::to_string(k));
    Grid g = UnitGrid(3 + rng() % 12, 2 + rng() % 12, 2 + rng() % 12);
    // Irregular positions: vertices interpolate the stored ones.
    for (Vec3& p : g.positions) p += Vec3(value(rng), value(rng), value(rng)) * 0.3f;
    // About one point in ten lies exactly on the threshold, so the in-place raise is exercised
    // too.
    for (float& p : g.power) p = value(rng) < 0.1f ? 0.5f : value(rng);
    Grid copy = g;
    const bool reverse = k % 2;
    const auto mesh = Extract(g, 0.5f, reverse);
    engine::Mesh reference;
    ReferenceImplicitSurfaceMesh(reference, copy.nx, copy.ny, copy.nz, copy.positions, copy.power, reverse, 0.5f, kU,
                                 kV, Vec3(0.f));
    ExpectSameMesh(*mesh, reference);
    EXPECT_EQ(g.power, copy.power);
  }
}

// Rows of 64 points fill one word of inside bits; wider rows put a cube across the word boundary.
TEST(CreateImplicitSurfaceMesh, RowsAroundAWordOfPointsMatchStraightforwardExtraction) {
  std::mt19937 rng(4242);
  std::uniform_real_distribution<float> value(0.f, 1.f);
  // With 65 points the cube between x = 63 and x = 64 spans two words; 129 repeats this at the
  // second boundary.
  for (const int nx : {63, 64, 65, 127, 128, 129}) {
    SCOPED_TRACE("rows of " + std::to_string(nx) + " points");
    Grid g = UnitGrid(nx, 5, 4);
    for (float& p : g.power) p = value(rng);
    Grid copy = g;
    const auto mesh = Extract(g, 0.5f);
    engine::Mesh reference;
    ReferenceImplicitSurfaceMesh(reference, copy.nx, copy.ny, copy.nz, copy.positions, copy.power, false, 0.5f, kU, kV,
                                 Vec3(0.f));
    // Two empty meshes would compare equal, so a surface is required first.
    ASSERT_FALSE(reference.triangles.empty());
    ExpectSameMesh(*mesh, reference);
  }
}

TEST(CreateImplicitSurfaceMesh, ReverseFlipsListAndNormals) {
  Grid g = UnitGrid(8, 8, 8);
  // Power is 1 at (3.5, 3.5, 3.5) and falls by 1/4 per unit, so it reaches 0.5 on a sphere of
  // radius 2, inside the grid.
  for (size_t i = 0; i < g.power.size(); ++i) g.power[i] = 1.f - glm::length(g.positions[i] - Vec3(3.5f)) / 4.f;
  Grid h = g;
  const auto plain = Extract(g, 0.5f), reversed = Extract(h, 0.5f, true);
  ASSERT_FALSE(plain->triangles.empty());
  EXPECT_EQ(reversed->vertices, plain->vertices);
  // Reading the whole list backwards flips each winding and also reverses the triangle order.
  EXPECT_EQ(reversed->triangles, std::vector<uint32_t>(plain->triangles.rbegin(), plain->triangles.rend()));
  for (size_t i = 0; i < plain->normals.size(); ++i) EXPECT_EQ(reversed->normals[i], -plain->normals[i]);
}

TEST(CreateImplicitSurfaceMesh, VertexLimitDropsTrianglesWithoutVertices) {
  // A checkerboard crosses the threshold on every edge: far more crossings than the limit.
  Grid g = UnitGrid(70, 70, 70);
  for (int z = 0; z < 70; ++z)
    for (int y = 0; y < 70; ++y)
      for (int x = 0; x < 70; ++x) g.power[x + 70 * (y + 70 * z)] = (x + y + z) % 2 ? 1.f : 0.f;
  Grid copy = g;
  const auto mesh = Extract(g, 0.5f);
  // The grid has 3 * 70 * 70 * 69 = 1,014,300 edges, so vertices stop at the limit, and triangles
  // that need a missing one have to be left out.
  EXPECT_EQ(mesh->vertices.size(), 299999u);
  ASSERT_FALSE(mesh->triangles.empty());
  for (uint32_t i : mesh->triangles) ASSERT_LT(i, mesh->vertices.size());
  engine::Mesh reference;
  ReferenceImplicitSurfaceMesh(reference, 70, 70, 70, copy.positions, copy.power, false, 0.5f, kU, kV, Vec3(0.f));
  ExpectSameMesh(*mesh, reference);
}

}  // namespace
