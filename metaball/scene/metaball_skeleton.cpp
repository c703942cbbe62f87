/*
 * Builds a skinned mesh from a tree of cells in two stages. AnalyzeCellClusterWithSkeleton walks
 * the tree once to make the bones, bind poses, ball records and bounding box, and
 * CreateMeshWithSkeleton passes the balls and box to the builder. The arrays share the visiting
 * order, which ties a ball to its bone and bind pose. Bones are real scene objects and exist
 * before the builder decides whether it accepts the grid.
 */
#include "metaball/scene/metaball_skeleton.h"

#include <string>
#include <unordered_map>

#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"

using engine::Bounds;
using engine::Mat4;
using engine::Transform;
using engine::Vec3;

void AnalyzeCellClusterWithSkeleton(SkinnedMetaballCell& rootCell, Transform* root, Bounds& bounds,
                                    std::vector<Transform*>& bones, std::vector<Mat4>& bindPoses,
                                    std::vector<MetaballPointInfo>& ballPoints,
                                    const engine::Template<MetaballCellObject>& cellObjTemplate) {
  if (!root) throw engine::Error("a skinned metaball mesh needs a root transform for its bones");
  if (cellObjTemplate) {
    // Every bone object made from the template keeps a reference to its cell, so each cell must
    // be shared; checked before any bone is made.
    int unshared = 0;
    rootCell.DoForeachSkinnedCell([&unshared](SkinnedMetaballCell& c) {
      // An expired weak reference means no shared_ptr owns the cell; shared_from_this would then
      // throw in the middle of the walk, with some bones already made.
      if (c.weak_from_this().expired()) ++unshared;
    });
    if (unshared > 0)
      throw engine::Error(
          "a skinned metaball mesh with a cell object template needs every cell held by a "
          "std::shared_ptr (" +
          std::to_string(unshared) + " cell(s) are not)");
  }
  engine::Scene& scene = root->gameObject().scene();
  const auto n = static_cast<size_t>(rootCell.CellCount());
  bones.clear();
  bindPoses.clear();
  ballPoints.clear();
  bones.reserve(n);
  bindPoses.reserve(n);
  ballPoints.reserve(n);
  // Maps each visited cell to its index in `bones`, so that a child can find its parent's bone.
  std::unordered_map<const MetaballCell*, size_t> boneOf;
  MetaballBuilder::BallBox box;

  rootCell.DoForeachSkinnedCell([&](SkinnedMetaballCell& c) {
    box.Add(c);

    engine::GameObject* boneObject = nullptr;
    if (cellObjTemplate) {
      MetaballCellObject* made = scene.Clone(cellObjTemplate);
      made->Setup(c.shared_from_this());
      boneObject = &made->gameObject();
    } else {
      boneObject = scene.CreateObject("Bone");
    }
    boneObject->name = c.tag && !c.tag->empty() ? *c.tag + "_Bone" : "Bone";

    Transform& bone = boneObject->transform();
    bone.SetParent(root, false);
    // The bone is the joint at which a cell hangs on its parent, not the cell's own centre. For a
    // chain of cells at heights 0, 1 and 2, the bones sit at 0, 0 and 1. The value is in model
    // space, so it is set while the bone is still directly under the root; under the parent bone
    // it would be read as an offset from that bone.
    bone.SetLocalPosition(c.IsRoot() ? Vec3{0.f} : c.parent->modelPosition);
    bone.SetLocalRotation(c.modelRotation);
    bone.SetLocalScale(Vec3{1.f});
    if (!c.IsRoot()) {
      // A visited node's parent was visited before it (pre-order), so its bone exists.
      const auto it = boneOf.find(c.parent);
      if (it != boneOf.end()) bone.SetParent(bones[it->second], true);
    }

    // Recorded before the push, so the stored number is the slot the bone is about to take.
    boneOf[&c] = bones.size();
    bones.push_back(&bone);
    // Takes a point from root space through world space into bone space, so it must be computed
    // after the final re-parenting. With an unrotated bone at (0, 1, 0) under the root, the point
    // (0, 2, 0) maps to (0, 1, 0).
    bindPoses.push_back(bone.WorldToLocalMatrix() * root->LocalToWorldMatrix());
    ballPoints.push_back(MetaballBuilder::BallOf(c));
  });
  bounds = box.ToBounds();
}

std::optional<std::string> CreateMeshWithSkeleton(MetaballBuilder& builder, SkinnedMetaballCell& rootCell,
                                                  Transform* root, float powerThreshold, float gridCellSize, Vec3 uDir,
                                                  Vec3 vDir, Vec3 uvOffset, std::shared_ptr<engine::Mesh>& out_mesh,
                                                  std::vector<Transform*>& out_bones,
                                                  const engine::Template<MetaballCellObject>& cellObjTemplate,
                                                  bool bReverse, const std::optional<Bounds>& fixedBounds,
                                                  bool bAutoGridSize, float autoGridQuarity, bool withColor) {
  auto mesh = std::make_shared<engine::Mesh>();
  Bounds box;
  std::vector<Transform*> bones;
  std::vector<Mat4> bindPoses;
  std::vector<MetaballPointInfo> balls;
  // If this throws, out_mesh and out_bones keep their previous contents, because both are assigned
  // only at the end.
  AnalyzeCellClusterWithSkeleton(rootCell, root, box, bones, bindPoses, balls, cellObjTemplate);
  // Stored before the builder runs so that the mesh carries its bind poses even when the grid is
  // refused.
  mesh->bindposes = std::move(bindPoses);
  auto refusal = builder.CreateMeshFromBalls(balls, box, powerThreshold, gridCellSize, uDir, vDir, uvOffset, *mesh,
                                             bReverse, fixedBounds, bAutoGridSize, autoGridQuarity, true, withColor);
  // Handed over on refusal as well, since the bones are already in the scene and the caller needs
  // the list to remove them.
  out_mesh = mesh;
  out_bones = bones;
  return refusal;
}

std::optional<std::string> CreateMeshWithSkeleton(MetaballBuilder& builder, SkinnedMetaballCell& rootCell,
                                                  Transform* root, const MetaballBuilder::MeshDefinition& d,
                                                  std::shared_ptr<engine::Mesh>& out_mesh,
                                                  std::vector<Transform*>& out_bones,
                                                  const engine::Template<MetaballCellObject>& cellObjTemplate) {
  return CreateMeshWithSkeleton(builder, rootCell, root, d.powerThreshold, d.gridCellSize, d.uDir, d.vDir, d.uvOffset,
                                out_mesh, out_bones, cellObjTemplate, d.bReverse, d.fixedBounds, d.bAutoGridSize,
                                d.autoGridQuarity, d.withColor);
}
