#pragma once
// The straightforward metaball build, step by step over full-size maps, kept as the yardstick for
// the optimised builder: both must give bit-identical meshes.
#include <vector>

#include "engine/geometry/mesh.h"
#include "metaball/core/metaball_builder.h"

void ReferenceBuildMetaballMesh(engine::Mesh& mesh, engine::Vec3 center, engine::Vec3 extent, float cellSize,
                                const std::vector<MetaballPointInfo>& points, float powerThreshold, bool bReverse,
                                engine::Vec3 uDir, engine::Vec3 vDir, engine::Vec3 uvOffset, bool withSkin,
                                bool withColor);

// The straightforward grid-surface extraction; raises the caller's powers in place like the real one.
void ReferenceImplicitSurfaceMesh(engine::Mesh& mesh, int countX, int countY, int countZ,
                                  const std::vector<engine::Vec3>& positionMap, std::vector<float>& powerMap,
                                  bool bReverse, float threshold, engine::Vec3 uDir, engine::Vec3 vDir,
                                  engine::Vec3 uvOffset);
