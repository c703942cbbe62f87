// What the surface extraction asks its field source for: the records of every point at the end of
// a crossing edge, and of no point outside the grid, also when the working maps were last used for
// a grid of another width.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "metaball/core/metaball_surface.h"

namespace {

using metaball_detail::PointRecords;

// A whole field held from the start; records are a point's own index, so a vertex's bone weights
// name the points at its edge ends.
struct FieldSource final : metaball_detail::LayerSource {
  int nx, ny, nz;
  std::vector<float> power;
  std::vector<float*> rows;
  std::vector<float> coord[3];
  mutable std::vector<std::string> faults;

  FieldSource(int nx_, int ny_, int nz_, std::mt19937& rng) : nx(nx_), ny(ny_), nz(nz_) {
    const size_t stride = metaball_detail::RowStride(nx);
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    power.assign(stride * ny * nz, 0.f);
    for (size_t r = 0; r < static_cast<size_t>(ny) * nz; ++r) {
      rows.push_back(power.data() + r * stride);
      for (int x = 0; x < nx; ++x) rows.back()[x] = unit(rng);
    }
    for (int a = 0; a < 3; ++a) {
      const int n = a == 0 ? nx : a == 1 ? ny : nz;
      for (int i = 0; i < n + 8; ++i) coord[a].push_back(static_cast<float>(i));
    }
  }
  void ProduceLayer(int) override {}
  void FindPointRecords(int z, const uint64_t* wanted, int words, const PointRecords& out) const override {
    for (int y = 0; y < ny; ++y) {
      for (int w = 0; w < words; ++w) {
        for (uint64_t m = wanted[static_cast<size_t>(y) * words + w]; m; m &= m - 1) {
          const int x = w * 64 + __builtin_ctzll(m);
          if (x >= nx) {
            faults.push_back("point " + std::to_string(x) + " of row " + std::to_string(y) + " asked for");
            continue;
          }
          metaball_detail::PointBoneWeight r;
          r.weight[0] = 1.f;
          r.bone[0] = x + nx * (y + ny * z);
          out.bones[x + static_cast<size_t>(nx) * y] = r;
        }
      }
    }
  }
};

TEST(SurfaceExtraction, AsksForEveryEdgeEndAndNothingOutsideTheGrid) {
  std::mt19937 rng(99);
  metaball_detail::SurfaceScratch scratch;  // kept from grid to grid, as the builder keeps it
  // Wide grids first, so that a narrower one finds the maps holding more words per row.
  const int widths[][3] = {{130, 9, 6}, {40, 12, 5}, {70, 5, 7}, {3, 20, 4}, {64, 6, 6}, {65, 4, 5}};
  for (const auto& size : widths) {
    SCOPED_TRACE("grid " + std::to_string(size[0]) + " x " + std::to_string(size[1]) + " x " + std::to_string(size[2]));
    FieldSource field(size[0], size[1], size[2], rng);
    metaball_detail::SurfaceInput in;
    in.nx = field.nx;
    in.ny = field.ny;
    in.nz = field.nz;
    for (int a = 0; a < 3; ++a) in.coord[a] = field.coord[a].data();
    in.powerRows = field.rows.data();
    in.threshold = 0.5f;
    in.withSkin = true;
    in.source = &field;
    engine::Mesh mesh;
    metaball_detail::ExtractSurface(in, scratch, mesh);
    EXPECT_TRUE(field.faults.empty()) << field.faults.front();
    ASSERT_GT(mesh.vertices.size(), 0u);
    ASSERT_EQ(mesh.boneWeights.size(), mesh.vertices.size());
    // Every vertex lies between two grid points, and its weights come from the records of both.
    for (size_t v = 0; v < mesh.vertices.size(); ++v) {
      const engine::Vec3 p = mesh.vertices[v];
      const engine::BoneWeight& b = mesh.boneWeights[v];
      // The edge runs along the axis whose coordinate lies farthest from a whole number.
      int axis = 0;
      for (int a = 1; a < 3; ++a) {
        if (std::fabs(p[a] - std::round(p[a])) > std::fabs(p[axis] - std::round(p[axis]))) axis = a;
      }
      int lo[3];
      for (int a = 0; a < 3; ++a) lo[a] = static_cast<int>(a == axis ? std::floor(p[a]) : std::round(p[a]));
      const int index = lo[0] + field.nx * (lo[1] + field.ny * lo[2]);
      EXPECT_TRUE(b.boneIndex0 == index || b.boneIndex1 == index) << "vertex " << v;
      EXPECT_NEAR(b.weight0 + b.weight1, 1.f, 1e-6f) << "vertex " << v;
    }
  }
}

}  // namespace
