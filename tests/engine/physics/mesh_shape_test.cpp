// Counting a mesh's separate pieces and how much of its convex hull it fills.
#include <gtest/gtest.h>

#include "engine/physics/mesh_shape.h"

namespace {

using engine::Mesh;
using engine::Vec3;

// An axis-aligned box as six faces of their own (no shared vertex indices, as a surface builder
// writes them), wound outward.
void AddBox(Mesh& m, Vec3 lo, Vec3 hi) {
  const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                     {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
  for (const auto& f : faces) {
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (int k : f) m.vertices.push_back(c[k]);
    for (uint32_t t : {0u, 1u, 2u, 0u, 2u, 3u}) m.triangles.push_back(base + t);
  }
}

TEST(MeshShape, ABoxIsOnePieceThatFillsItsHull) {
  Mesh m;
  AddBox(m, {0.f, 0.f, 0.f}, {2.f, 1.f, 1.f});
  const engine::MeshShape s = engine::MeasureMeshShape(m);
  EXPECT_EQ(s.pieces, 1);
  EXPECT_NEAR(s.volume, 2.f, 1e-4f);
  EXPECT_NEAR(s.hullVolume, 2.f, 1e-4f);
  EXPECT_NEAR(s.compactness, 1.f, 1e-4f);
}

TEST(MeshShape, PiecesApartAndPiecesTouching) {
  // Two unit boxes a unit apart: two pieces, filling 2 of the 3 units of their hull.
  Mesh apart;
  AddBox(apart, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
  AddBox(apart, {2.f, 0.f, 0.f}, {3.f, 1.f, 1.f});
  const engine::MeshShape a = engine::MeasureMeshShape(apart);
  EXPECT_EQ(a.pieces, 2);
  EXPECT_NEAR(a.compactness, 2.f / 3.f, 1e-3f);

  // Boxes that share only a corner point are one piece: a pinch, not a gap.
  Mesh pinch;
  AddBox(pinch, {0.f, 0.f, 0.f}, {1.f, 1.f, 1.f});
  AddBox(pinch, {1.f, 1.f, 1.f}, {2.f, 2.f, 2.f});
  EXPECT_EQ(engine::MeasureMeshShape(pinch).pieces, 1);
}

TEST(MeshShape, EmptyAndFlatMeshesMeasureZero) {
  Mesh empty;
  EXPECT_EQ(engine::MeasureMeshShape(empty).pieces, 0);
  Mesh flat;
  flat.vertices = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}};
  flat.triangles = {0, 1, 2};
  const engine::MeshShape s = engine::MeasureMeshShape(flat);
  EXPECT_EQ(s.pieces, 1);
  EXPECT_EQ(s.compactness, 0.f);
}

}  // namespace
