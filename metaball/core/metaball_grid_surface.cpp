// Mesh from a grid whose power values the caller already holds (the sculpting surface).
#include <memory>

#include "engine/core/log.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_surface.h"

std::shared_ptr<engine::Mesh> MetaballBuilder::CreateImplicitSurfaceMesh(int32_t countX, int32_t countY, int32_t countZ,
                                                                         const std::vector<Vec3>& positionMap,
                                                                         std::vector<float>& powerMap, bool bReverse,
                                                                         float isoLevel, Vec3 uDir, Vec3 vDir,
                                                                         Vec3 uvOffset) {
  if (!__bCubePatternsInitialized) __InitCubePatterns();
  auto mesh = std::make_shared<engine::Mesh>();
  // Grids whose arrays do not hold every point are refused with an empty mesh rather than read
  // out of bounds.
  const int64_t n = static_cast<int64_t>(countX) * countY * countZ;
  if (countX <= 0 || countY <= 0 || countZ <= 0 || n > INT32_MAX / 3 || positionMap.size() < static_cast<size_t>(n) ||
      powerMap.size() < static_cast<size_t>(n)) {
    engine::LogError("CreateImplicitSurfaceMesh: grid {} x {} x {} does not match {} positions and {} powers", countX,
                     countY, countZ, positionMap.size(), powerMap.size());
    return mesh;
  }
  metaball_detail::SurfaceInput in;
  in.nx = countX;
  in.ny = countY;
  in.nz = countZ;
  in.positions = positionMap.data();
  // Working arrays are not the builder's: its state from BuildMetaballMesh stays untouched.
  std::vector<float*> rows(static_cast<size_t>(countY) * countZ);
  for (size_t r = 0; r < rows.size(); ++r) rows[r] = powerMap.data() + r * countX;
  in.powerRows = rows.data();
  in.threshold = isoLevel;
  in.bReverse = bReverse;
  in.uDir = uDir;
  in.vDir = vDir;
  in.uvOffset = uvOffset;
  // Edge and triangle maps kept per thread from one call to the next, so a surface rebuilt every
  // frame allocates nothing but its mesh; a call that needed far more than usual gives them back.
  thread_local metaball_detail::SurfaceScratch scratch;
  metaball_detail::ExtractSurface(in, scratch, *mesh);
  if (metaball_detail::ShouldRelease(scratch.Bytes(), scratch.lastNeed)) scratch.Release();
  return mesh;
}
