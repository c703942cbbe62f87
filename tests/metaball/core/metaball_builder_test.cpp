// The ball builder: power, grid placement, surface shape and winding, colours, bone weights, the
// vertex limit, and bit-identity with the straightforward build.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "bench/metaball_scenario.h"
#include "metaball/core/metaball_bone_merge.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_surface.h"
#include "mesh_compare.h"
#include "reference_builder.h"

namespace {

using engine::Vec3;
using MB = MetaballBuilder;

const Vec3 kU(1.f, 0.f, 0.f), kV(0.f, 1.f, 0.f);

MetaballPointInfo Ball(Vec3 c, float r, float density, Vec3 color = Vec3(1.f)) {
  MetaballPointInfo b;
  b.center = c;
  b.radius = r;
  b.density = density;
  b.baseColor = color;
  return b;
}

void Build(engine::Mesh& mesh, Vec3 center, Vec3 extent, float cell, const std::vector<MetaballPointInfo>& balls,
           float threshold, bool bReverse = false, bool withSkin = false, bool withColor = false) {
  MetaballBuilderTestAccess::Build(MB::Instance(), mesh, center, extent, cell, balls, threshold, bReverse, kU, kV,
                                   Vec3(0.f), withSkin, withColor);
}

TEST(CalcPower, FallsOffAsSquareOfRemainingDistance) {
  struct Row {
    Vec3 rel;
    float radius, density, expected;
  };
  const Row rows[] = {
      {{0.f, 0.f, 0.f}, 2.f, 1.5f, 1.5f}, {{1.f, 0.f, 0.f}, 2.f, 1.f, 0.25f},   {{0.f, 0.f, 2.f}, 2.f, 1.f, 0.f},
      {{0.f, 3.f, 0.f}, 2.f, 1.f, 0.f},   {{0.f, 1.f, 0.f}, 2.f, -1.f, -0.25f}, {{0.f, 0.f, 0.f}, 2.f, -1.f, -1.f},
      {{0.f, 0.f, 0.f}, 0.f, 1.f, 0.f},   {{0.5f, 0.f, 0.f}, 0.f, 1.f, 0.f},
  };
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(MB::CalcPower(r.rel, r.radius, r.density), r.expected)
        << r.rel.x << "," << r.rel.y << "," << r.rel.z << " r=" << r.radius;
  }
}

TEST(BuildMetaballMesh, GridPlacement) {
  engine::Mesh mesh;
  const Vec3 c(0.25f, -1.f, 3.f);
  Build(mesh, c, Vec3(1.f), 0.5f, {}, 0.5f);
  EXPECT_EQ(MetaballBuilderTestAccess::HalfResolution(MB::Instance()), (std::array<int, 3>{3, 3, 3}));
  EXPECT_EQ(MetaballBuilderTestAccess::Resolution(MB::Instance()), (std::array<int, 3>{6, 6, 6}));
  const Vec3 origin = MetaballBuilderTestAccess::GridOrigin(MB::Instance());
  EXPECT_FLOAT_EQ(origin.x, c.x - 1.5f);
  EXPECT_FLOAT_EQ(origin.z, c.z - 1.5f);
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.triangles.empty());

  Build(mesh, c, Vec3(0.f), 0.5f, {}, 0.5f);
  EXPECT_EQ(MetaballBuilderTestAccess::Resolution(MB::Instance()), (std::array<int, 3>{2, 2, 2}));
  EXPECT_FLOAT_EQ(MetaballBuilderTestAccess::GridOrigin(MB::Instance()).y, c.y - 0.5f);

  // A grid that cannot be built gives an empty mesh instead of a runaway allocation.
  Build(mesh, c, Vec3(1.f), 0.f, {Ball(c, 1.f, 1.f)}, 0.25f);
  EXPECT_TRUE(mesh.vertices.empty());
  Build(mesh, c, Vec3(1.f), std::nanf(""), {Ball(c, 1.f, 1.f)}, 0.25f);
  EXPECT_TRUE(mesh.vertices.empty());
}

// Every undirected edge is used by exactly two triangles, once in each direction.
void ExpectClosedAndConsistent(const engine::Mesh& mesh) {
  std::map<std::pair<uint32_t, uint32_t>, int> directed;
  for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const uint32_t a = mesh.triangles[t + k], b = mesh.triangles[t + (k + 1) % 3];
      ++directed[{a, b}];
    }
  }
  for (const auto& [edge, count] : directed) {
    ASSERT_EQ(count, 1) << "edge " << edge.first << "-" << edge.second << " used twice in one direction";
    ASSERT_EQ(directed.count({edge.second, edge.first}), 1u) << "open edge " << edge.first << "-" << edge.second;
  }
}

TEST(BuildMetaballMesh, SingleBallIsClosedWithOutwardNormals) {
  const Vec3 c(0.3f, -0.2f, 0.1f);
  engine::Mesh mesh, reversed;
  Build(mesh, c, Vec3(1.f), 0.1f, {Ball(c, 1.f, 1.f)}, 0.25f, false, false, true);
  Build(reversed, c, Vec3(1.f), 0.1f, {Ball(c, 1.f, 1.f)}, 0.25f, true, false, true);
  ASSERT_GT(mesh.vertices.size(), 100u);
  ASSERT_EQ(mesh.normals.size(), mesh.vertices.size());
  ExpectClosedAndConsistent(mesh);
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 out = mesh.vertices[i] - c;
    EXPECT_NEAR(glm::length(out), 0.5f, 0.02f);
    EXPECT_GT(glm::dot(mesh.normals[i], out), 0.9f * glm::length(out)) << "vertex " << i;
  }
  // Front faces (clockwise, seen from outside) face away from the centre.
  for (size_t t = 0; t < mesh.triangles.size(); t += 3) {
    const Vec3 a = mesh.vertices[mesh.triangles[t]], b = mesh.vertices[mesh.triangles[t + 1]],
               d = mesh.vertices[mesh.triangles[t + 2]];
    EXPECT_GT(glm::dot(glm::cross(b - a, d - a), (a + b + d) / 3.f - c), 0.f) << "triangle " << t / 3;
  }

  // Reversed: same vertices, negated normals, the whole index list backwards.
  EXPECT_EQ(reversed.vertices, mesh.vertices);
  EXPECT_EQ(reversed.uv, mesh.uv);
  EXPECT_EQ(reversed.colors, mesh.colors);
  ASSERT_EQ(reversed.normals.size(), mesh.normals.size());
  for (size_t i = 0; i < mesh.normals.size(); ++i) EXPECT_EQ(reversed.normals[i], -mesh.normals[i]);
  EXPECT_EQ(reversed.triangles, std::vector<uint32_t>(mesh.triangles.rbegin(), mesh.triangles.rend()));
}

TEST(BuildMetaballMesh, CarvingBallOpensHollowFacingInwards) {
  const Vec3 c(0.f);
  engine::Mesh mesh;
  Build(mesh, c, Vec3(1.2f), 0.08f, {Ball(c, 1.2f, 1.f), Ball(c, 0.5f, -1.f)}, 0.2f);
  ExpectClosedAndConsistent(mesh);
  int inner = 0;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 out = mesh.vertices[i] - c;
    if (glm::length(out) < 0.4f) {
      ++inner;
      EXPECT_LT(glm::dot(mesh.normals[i], out), 0.f) << "hollow vertex " << i;
    }
  }
  EXPECT_GT(inner, 20);
}

TEST(BuildMetaballMesh, ColourIsPowerWeightedAlongTheEdge) {
  // Grid points at integer coordinates; the red ball reaches only (0,0,0), the blue only (1,0,0).
  const Vec3 red(1.f, 0.f, 0.f), blue(0.f, 0.f, 1.f);
  const float pa = 1.f, pb = 0.3f, threshold = 0.5f;
  engine::Mesh mesh;
  Build(mesh, Vec3(0.f), Vec3(1.f), 1.f, {Ball(Vec3(0.f), 0.9f, pa, red), Ball(Vec3(1.f, 0.f, 0.f), 0.9f, pb, blue)},
        threshold, false, true, true);
  ASSERT_EQ(mesh.colors.size(), mesh.vertices.size());
  ASSERT_EQ(mesh.boneWeights.size(), mesh.vertices.size());
  bool found = false;
  for (size_t i = 0; i < mesh.vertices.size(); ++i) {
    const Vec3 p = mesh.vertices[i];
    if (p.x > 0.f && p.x < 1.f && p.y == 0.f && p.z == 0.f) {
      found = true;
      const float t = (threshold - pa) / (pb - pa);
      const float wa = (1 - t) * pa, wb = t * pb;
      EXPECT_NEAR(mesh.colors[i].r, wa / (wa + wb), 1e-6);
      EXPECT_NEAR(mesh.colors[i].b, wb / (wa + wb), 1e-6);
      EXPECT_EQ(mesh.colors[i].g, 0.f);
      EXPECT_EQ(mesh.colors[i].a, 1.f);
      // Bone weights follow the same shares: the red ball (index 0) is the stronger one.
      EXPECT_EQ(mesh.boneWeights[i].boneIndex0, 0);
      EXPECT_EQ(mesh.boneWeights[i].boneIndex1, 1);
      EXPECT_NEAR(mesh.boneWeights[i].weight0, wa / (wa + wb), 1e-6);
      EXPECT_NEAR(mesh.boneWeights[i].weight1, wb / (wa + wb), 1e-6);
    } else if (p.x <= 0.f) {
      EXPECT_EQ(mesh.colors[i], (engine::Color{1.f, 0.f, 0.f, 1.f})) << "vertex " << i;
      EXPECT_EQ(mesh.boneWeights[i], (engine::BoneWeight{0, 0, 1.f, 0.f})) << "vertex " << i;
    }
  }
  EXPECT_TRUE(found);

  // Only a carving ball: at threshold 0 the untouched points are inside, and no ball with
  // positive power reaches either end of any edge, so every vertex is white without bone weights.
  Build(mesh, Vec3(0.f), Vec3(1.f), 1.f, {Ball(Vec3(0.f), 0.9f, -1.f, red)}, 0.f, false, true, true);
  ASSERT_EQ(mesh.vertices.size(), 6u);
  for (const engine::Color& col : mesh.colors) EXPECT_EQ(col, (engine::Color{1.f, 1.f, 1.f, 1.f}));
  for (const engine::BoneWeight& w : mesh.boneWeights) EXPECT_EQ(w, engine::BoneWeight{});
}

// The threshold pass raises an inside value just above the threshold; the colour of the vertices
// beside that point must still weigh it by its power from before the raise. Both the colour layers
// (no skin) and the skinned build (bone layers or point records, by kernel width) are checked
// against the straightforward build.
TEST(BuildMetaballMesh, ColourWeighsAPointByItsPowerBeforeTheThresholdRaise) {
  const std::vector<MetaballPointInfo> balls = {Ball(Vec3(0.f), 1.f, 1.f, Vec3(1.f, 0.f, 0.f)),
                                                Ball(Vec3(0.35f, 0.1f, 0.f), 0.8f, 0.7f, Vec3(0.f, 0.f, 1.f))};
  const Vec3 center(0.f), extent(1.5f);
  const float cell = 0.1f;
  metaball_detail::GridSize grid;
  ASSERT_TRUE(metaball_detail::ComputeGrid(center, extent, cell, grid));
  // The last point inside 0.3 along +X from the centre; the threshold then lies 0.0004 below its
  // power, well inside the raise (0.001), and its +X neighbour stays outside.
  auto power = [&](int x) {
    const Vec3 at = grid.Position(x, grid.half[1], grid.half[2]);
    float p = 0.f;
    for (const MetaballPointInfo& b : balls) p += MB::CalcPower(at - b.center, b.radius, b.density);
    return p;
  };
  int x = grid.half[0];
  while (x + 1 < grid.res[0] && power(x + 1) >= 0.3f) ++x;
  const float threshold = power(x) - 0.0004f;
  ASSERT_LT(power(x + 1), threshold);
  for (bool withSkin : {false, true}) {
    SCOPED_TRACE(withSkin ? "skinned" : "colour layers");
    engine::Mesh mesh, reference;
    Build(mesh, center, extent, cell, balls, threshold, false, withSkin, true);
    ReferenceBuildMetaballMesh(reference, center, extent, cell, balls, threshold, false, kU, kV, Vec3(0.f), withSkin,
                               true);
    ExpectSameMesh(mesh, reference);
  }
}

TEST(BuildMetaballMesh, BoneSlotsKeepTheTwoStrongestBalls) {
  metaball_detail::PointBoneWeight r;
  metaball_detail::AddBoneWeight(r, 0.5f, 0);
  metaball_detail::AddBoneWeight(r, 0.2f, 1);
  metaball_detail::AddBoneWeight(r, 0.4f, 2);
  EXPECT_EQ(r.weight[0], 0.4f);
  EXPECT_EQ(r.bone[0], 2);
  EXPECT_EQ(r.weight[1], 0.5f);
  EXPECT_EQ(r.bone[1], 0);

  // A vertex merges the records of both edge ends, summing a ball seen at both.
  metaball_detail::PointBoneWeight a, b;
  a.weight[0] = 0.4f, a.bone[0] = 2, a.weight[1] = 0.5f, a.bone[1] = 0;
  b.weight[0] = 0.1f, b.bone[0] = 1, b.weight[1] = 0.2f, b.bone[1] = 2;
  const engine::BoneWeight w = metaball_detail::MergeBoneWeights(a, b, 0.5f);
  EXPECT_EQ(w.boneIndex0, 2);  // 0.2 + 0.1
  EXPECT_EQ(w.boneIndex1, 0);  // 0.25
  EXPECT_NEAR(w.weight0, 0.3f / 0.55f, 1e-6);
  EXPECT_NEAR(w.weight1, 0.25f / 0.55f, 1e-6);
}

// Records drawn from few balls and few weights, so equal weights, equal sums, a ball at both ends,
// a ball in both slots of one end, empty slots and t at 0 and 1 all come up; batches of every
// length up to a few groups of four.
TEST(BuildMetaballMesh, BoneMergeInBatchesGivesTheBitsOfOneAtATime) {
  std::mt19937 rng(777);
  const float weights[] = {0.f, 0.f, 0.25f, 0.5f, 0.75f, 1.f, 1e-30f, 0.3f};
  const float ts[] = {0.f, 1.f, 0.5f, 0.25f, 0.7f};
  for (int round = 0; round < 3000; ++round) {
    const int n = static_cast<int>(rng() % 14);
    std::vector<metaball_detail::PointBoneWeight> a(n), b(n);
    std::vector<const metaball_detail::PointBoneWeight*> pa(n), pb(n);
    std::vector<float> t(n);
    for (int i = 0; i < n; ++i) {
      for (metaball_detail::PointBoneWeight* r : {&a[i], &b[i]}) {
        for (int s = 0; s < 2; ++s) {
          r->weight[s] = weights[rng() % 8];
          r->bone[s] = static_cast<int32_t>(rng() % 4);
        }
      }
      t[i] = rng() % 2 ? ts[rng() % 5] : std::uniform_real_distribution<float>(0.f, 1.f)(rng);
      pa[i] = &a[i];
      pb[i] = &b[i];
    }
    std::vector<engine::BoneWeight> got(n);
    metaball_detail::MergeBoneWeightsBatch(pa.data(), pb.data(), t.data(), n, got.data());
    for (int i = 0; i < n; ++i) {
      const engine::BoneWeight want = metaball_detail::MergeBoneWeights(a[i], b[i], t[i]);
      ASSERT_EQ(std::memcmp(&got[i], &want, sizeof want), 0)
          << "round " << round << " vertex " << i << ": a " << a[i].weight[0] << "/" << a[i].bone[0] << " "
          << a[i].weight[1] << "/" << a[i].bone[1] << ", b " << b[i].weight[0] << "/" << b[i].bone[0] << " "
          << b[i].weight[1] << "/" << b[i].bone[1] << ", t " << t[i];
    }
  }
}

TEST(BuildMetaballMesh, VertexLimitNeverExceeded) {
  // Isolated one-point balls on every second grid point: six crossing edges each, more than the
  // limit in total.
  std::vector<MetaballPointInfo> balls;
  for (int z = -18; z <= 18; ++z)
    for (int y = -18; y <= 18; ++y)
      for (int x = -18; x <= 18; ++x) balls.push_back(Ball(Vec3(2.f * x, 2.f * y, 2.f * z), 0.9f, 1.f));
  ASSERT_GT(balls.size() * 6, 299999u);
  engine::Mesh mesh, reference;
  Build(mesh, Vec3(0.f), Vec3(37.f), 1.f, balls, 0.5f, false, true, true);
  EXPECT_EQ(mesh.vertices.size(), 299999u);
  EXPECT_FALSE(mesh.triangles.empty());
  for (uint32_t i : mesh.triangles) ASSERT_LT(i, mesh.vertices.size());
  ReferenceBuildMetaballMesh(reference, Vec3(0.f), Vec3(37.f), 1.f, balls, 0.5f, false, kU, kV, Vec3(0.f), true, true);
  ExpectSameMesh(mesh, reference);

  // The next ordinary build gives back the memory this one needed.
  EXPECT_GT(MB::Instance().WorkspaceBytes(), metaball_detail::kKeepBytes);
  Build(mesh, Vec3(0.f), Vec3(1.f), 0.1f, {Ball(Vec3(0.f), 1.f, 1.f)}, 0.25f);
  EXPECT_LT(MB::Instance().WorkspaceBytes(), size_t{4} << 20);
}

TEST(BuildMetaballMesh, HugeGridsKeepLittleMemory) {
  engine::Mesh mesh;
  // A 16M-point grid with one ball in it: the field is held a few layers at a time, so the build
  // needs tens of megabytes at most, not the hundreds a whole-grid field would take.
  Build(mesh, Vec3(0.f), Vec3(127.f), 1.f, {Ball(Vec3(3.f), 5.f, 1.f)}, 0.25f, false, true, true);
  EXPECT_EQ(MetaballBuilderTestAccess::Resolution(MB::Instance()), (std::array<int, 3>{256, 256, 256}));
  EXPECT_GT(mesh.vertices.size(), 100u);
  EXPECT_LT(MB::Instance().WorkspaceBytes(), size_t{64} << 20);
  Build(mesh, Vec3(0.f), Vec3(1.f), 0.1f, {Ball(Vec3(0.f), 1.f, 1.f)}, 0.25f);
  EXPECT_LT(MB::Instance().WorkspaceBytes(), size_t{4} << 20);

  // A grid whose layers alone would take gigabytes is refused before anything is allocated.
  Build(mesh, Vec3(0.f), Vec3(7500.f, 7500.f, 0.f), 1.f, {Ball(Vec3(0.f), 1.f, 1.f)}, 0.25f);
  EXPECT_TRUE(mesh.vertices.empty());
  EXPECT_TRUE(mesh.triangles.empty());
  EXPECT_LT(MB::Instance().WorkspaceBytes(), size_t{4} << 20);
}

TEST(BuildMetaballMesh, ThreeVerticesOrFewerMakeNoTriangles) {
  // One ball reaching a single corner point of the grid: three crossing edges.
  engine::Mesh mesh;
  Build(mesh, Vec3(0.f), Vec3(0.f), 1.f, {Ball(Vec3(-1.f, -1.f, -1.f), 0.9f, 1.f)}, 0.5f);
  EXPECT_EQ(mesh.vertices.size(), 3u);
  EXPECT_EQ(mesh.normals.size(), 3u);
  EXPECT_EQ(mesh.uv.size(), 3u);
  EXPECT_TRUE(mesh.triangles.empty());
}

struct Case {
  Vec3 center, extent;
  float cell, threshold;
  std::vector<MetaballPointInfo> balls;
  bool bReverse, withSkin, withColor;
  Vec3 u, v, offset;
};

Case RandomCase(std::mt19937& rng) {
  std::uniform_real_distribution<float> unit(-1.f, 1.f), pos(0.f, 1.f);
  Case c;
  c.center = Vec3(unit(rng), unit(rng), unit(rng)) * 0.3f;
  c.extent = Vec3(0.4f + pos(rng), 0.4f + pos(rng), 0.4f + pos(rng));
  c.cell = 0.03f + 0.12f * pos(rng);
  const float thresholds[] = {0.15f, 0.3f, 0.05f, 0.6f, 0.f, -0.05f};
  c.threshold = thresholds[rng() % 6];
  const int count = 1 + static_cast<int>(rng() % 30);
  for (int i = 0; i < count; ++i) {
    // Some balls reach beyond the box, some carve, some have no radius.
    float radius = 0.1f + 0.6f * pos(rng);
    if (rng() % 10 == 0) radius = 0.f;
    const float density = rng() % 5 == 0 ? -0.8f * pos(rng) : 0.3f + pos(rng);
    c.balls.push_back(
        Ball(Vec3(unit(rng), unit(rng), unit(rng)) * 1.2f, radius, density, Vec3(pos(rng), pos(rng), pos(rng))));
  }
  c.bReverse = rng() % 2;
  c.withSkin = rng() % 2;
  c.withColor = rng() % 2;
  c.u = Vec3(unit(rng), unit(rng), unit(rng));
  c.v = Vec3(unit(rng), unit(rng), unit(rng));
  c.offset = Vec3(unit(rng), unit(rng), unit(rng));
  return c;
}

TEST(BuildMetaballMesh, MatchesStraightforwardBuildOnRandomBalls) {
  std::mt19937 rng(12345);
  engine::Mesh mesh;
  for (int k = 0; k < 60; ++k) {
    SCOPED_TRACE("random case " + std::to_string(k));
    const Case c = RandomCase(rng);
    // The same builder instance is reused, so stale data from a larger earlier build would show.
    MetaballBuilderTestAccess::Build(MB::Instance(), mesh, c.center, c.extent, c.cell, c.balls, c.threshold, c.bReverse,
                                     c.u, c.v, c.offset, c.withSkin, c.withColor);
    engine::Mesh reference;
    ReferenceBuildMetaballMesh(reference, c.center, c.extent, c.cell, c.balls, c.threshold, c.bReverse, c.u, c.v,
                               c.offset, c.withSkin, c.withColor);
    ExpectSameMesh(mesh, reference);
  }
}

class BenchScenario : public ::testing::TestWithParam<const char*> {};

TEST_P(BenchScenario, MatchesStraightforwardBuildAndExpectedCounts) {
  const std::string name = GetParam();
  if (!MetaballScenarioExists(name)) GTEST_SKIP() << "scenario " << name << " not found";
  const MetaballScenario s = LoadMetaballScenario(name);
  engine::Mesh mesh, reference;
  BuildMetaballScenario(MB::Instance(), s, mesh, true);
  EXPECT_EQ(MetaballBuilderTestAccess::Resolution(MB::Instance()),
            (std::array<int, 3>{s.expectGrid[0], s.expectGrid[1], s.expectGrid[2]}));
  const std::map<std::string, std::pair<size_t, size_t>> counts = {
      {"blob", {4288, 8572}}, {"medium", {14182, 28364}}, {"large", {67246, 134368}}};
  if (counts.count(name)) {
    EXPECT_EQ(mesh.vertices.size(), counts.at(name).first);
    EXPECT_EQ(mesh.TriangleCount(), counts.at(name).second);
  }
  ReferenceBuildMetaballMesh(reference, s.box.center, s.box.extents, s.cellSize, s.balls, s.threshold, false, kU, kV,
                             Vec3(0.f), true, true);
  ExpectSameMesh(mesh, reference);
  ExpectClosedAndConsistent(mesh);
}

INSTANTIATE_TEST_SUITE_P(Shared, BenchScenario, ::testing::Values("blob", "medium", "large"));

}  // namespace
