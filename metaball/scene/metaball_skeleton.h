#pragma once
// The builder's skinned entry points. They make one bone object per cell in the scene, so they
// live with the toolkit's scene side; the builder itself knows nothing of scenes. Called as
// CreateMeshWithSkeleton(MetaballBuilder::Instance(), tree, root, ...).
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/transform.h"
#include "engine/geometry/mesh.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"
#include "metaball/scene/metaball_cell_object.h"

// Mesh of a tree of skinned cells, skinned to one new bone object per cell made under `root`
// (also when the grid is then refused; removing the bones of an earlier call is the caller's
// task). Returns the grid message on refusal, with out_mesh an empty mesh holding the bind poses;
// nothing on success. Throws engine::Error without a root.
std::optional<std::string> CreateMeshWithSkeleton(
    MetaballBuilder& builder, SkinnedMetaballCell& rootCell, engine::Transform* root, float powerThreshold,
    float gridCellSize, engine::Vec3 uDir, engine::Vec3 vDir, engine::Vec3 uvOffset,
    std::shared_ptr<engine::Mesh>& out_mesh, std::vector<engine::Transform*>& out_bones,
    const engine::Template<MetaballCellObject>& cellObjTemplate = {}, bool bReverse = false,
    const std::optional<engine::Bounds>& fixedBounds = std::nullopt, bool bAutoGridSize = false,
    float autoGridQuarity = 0.2f, bool withColor = false);
// The same with the build settings in one definition.
std::optional<std::string> CreateMeshWithSkeleton(MetaballBuilder& builder, SkinnedMetaballCell& rootCell,
                                                  engine::Transform* root,
                                                  const MetaballBuilder::MeshDefinition& definition,
                                                  std::shared_ptr<engine::Mesh>& out_mesh,
                                                  std::vector<engine::Transform*>& out_bones,
                                                  const engine::Template<MetaballCellObject>& cellObjTemplate = {});

// Walks the tree in pre-order: grows the box as the builder's AnalyzeCellCluster does, makes the
// cell's bone (a clone of the template, given the cell, or a new empty object) named "Bone" or
// "<tag>_Bone", placed at the parent cell's centre under the parent cell's bone, and records its
// bind pose and the cell's ball record. Entry i of each array belongs to the i-th visited cell.
void AnalyzeCellClusterWithSkeleton(SkinnedMetaballCell& rootCell, engine::Transform* root, engine::Bounds& bounds,
                                    std::vector<engine::Transform*>& bones, std::vector<engine::Mat4>& bindPoses,
                                    std::vector<MetaballPointInfo>& ballPoints,
                                    const engine::Template<MetaballCellObject>& cellObjTemplate = {});
