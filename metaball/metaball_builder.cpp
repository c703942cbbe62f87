// Mesh from balls: power field on a regular grid, threshold pass, gradient normals, one vertex per
// crossing grid edge, triangles from the case table.
#include "metaball/metaball_builder.h"

#include <algorithm>
#include <cmath>

#include "metaball/metaball_surface.h"

using MB = MetaballBuilder;
using engine::Vec2;
using engine::Vec3;
using engine::Vec4;

struct MB::Workspace {
  std::vector<float> powerMap;
  std::vector<Vec4> weightedColorMap;
  std::vector<metaball_detail::PointBoneWeight> boneWeightMap;
  metaball_detail::SurfaceScratch surface;
};

MB::MetaballBuilder() : work_(std::make_unique<Workspace>()) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
}
MB::~MetaballBuilder() = default;

MB& MB::Instance() {
  static MetaballBuilder* _instance = new MetaballBuilder();
  return *_instance;
}

float MB::CalcPower(const Vec3& relativePos, float radius, float density) {
  const float d = metaball_detail::Length(relativePos) / radius;
  if (d > 1.f) return 0.f;
  const float s = (1.f - d) * (1.f - d);
  return s > 0.f ? s * density : 0.f;
}

void MB::BuildMetaballMesh(engine::Mesh& mesh, Vec3 center, Vec3 extent, float cellSize,
                           const std::vector<MetaballPointInfo>& points, float powerThreshold, bool bReverse,
                           Vec3 uDir, Vec3 vDir, Vec3 uvOffset, bool withSkin, bool withColor) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  Workspace& w = *work_;

  metaball_detail::GridSize grid;
  if (!metaball_detail::ComputeGrid(center, extent, cellSize, grid)) {
    // A cell size that is not positive, or a box too large to address, gives an empty mesh.
    metaball_detail::WriteMesh(mesh, {}, bReverse, withSkin, withColor);
    return;
  }
  halfResolutionX = grid.half[0];
  halfResolutionY = grid.half[1];
  halfResolutionZ = grid.half[2];
  resolutionX = gridResolutionX = grid.res[0];
  resolutionY = gridResolutionY = grid.res[1];
  resolutionZ = gridResolutionZ = grid.res[2];
  actualExtent = grid.actualExtent;
  gridOrigin = grid.origin;
  threshold = powerThreshold;

  const int nx = grid.res[0], ny = grid.res[1], nz = grid.res[2];
  const size_t n = static_cast<size_t>(nx) * ny * nz;
  const size_t strideY = static_cast<size_t>(nx), strideZ = static_cast<size_t>(nx) * ny;

  w.powerMap.assign(n, 0.f);
  if (withColor) w.weightedColorMap.assign(n, Vec4(0.f));
  if (withSkin) w.boneWeightMap.assign(n, metaball_detail::PointBoneWeight{});

  // Power: every ball adds to the grid points of its own window.
  for (size_t p = 0; p < points.size(); ++p) {
    const MetaballPointInfo& ball = points[p];
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      lo[a] = grid.half[a] + static_cast<int>(std::floor((ball.center[a] - center[a] - ball.radius) / cellSize));
      hi[a] = grid.half[a] + static_cast<int>(std::ceil((ball.center[a] - center[a] + ball.radius) / cellSize));
      lo[a] = std::max(lo[a], 0);
      hi[a] = std::min(hi[a], grid.res[a] - 1);
    }
    for (int z = lo[2]; z <= hi[2]; ++z) {
      for (int y = lo[1]; y <= hi[1]; ++y) {
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const size_t i = x + y * strideY + z * strideZ;
          const Vec3 pos = grid.Position(x, y, z);
          const float power = CalcPower(pos - ball.center, ball.radius, ball.density);
          w.powerMap[i] += power;
          if (power > 0.f) {
            if (withSkin) metaball_detail::AddBoneWeight(w.boneWeightMap[i], power, static_cast<int>(p));
            if (withColor) {
              w.weightedColorMap[i] += Vec4(ball.baseColor.x * power, ball.baseColor.y * power,
                                            ball.baseColor.z * power, power);
            }
          }
        }
      }
    }
  }

  metaball_detail::SurfaceInput in;
  in.nx = nx;
  in.ny = ny;
  in.nz = nz;
  in.grid = &grid;
  in.power = w.powerMap.data();
  in.threshold = powerThreshold;
  in.bReverse = bReverse;
  in.uDir = uDir;
  in.vDir = vDir;
  in.uvOffset = uvOffset;
  in.color = withColor ? w.weightedColorMap.data() : nullptr;
  in.bones = withSkin ? w.boneWeightMap.data() : nullptr;
  metaball_detail::ExtractSurface(in, w.surface);
  metaball_detail::WriteMesh(mesh, w.surface, bReverse, withSkin, withColor);
}
