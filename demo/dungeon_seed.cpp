/*
 * Collects the scene's live metaball nodes and builds one surface from them through the inherited
 * cluster and mesh steps.
 */
#include "demo/dungeon_seed.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "sculpt/sculpt_utils.h"

std::shared_ptr<engine::Mesh> DungeonSeed::Mesh() const {
  // Const, so the looked-up holder is not stored here; SetMesh keeps it.
  const engine::MeshFilter* holder = meshFilter ? meshFilter : gameObject().GetComponent<engine::MeshFilter>();
  return holder ? holder->mesh : nullptr;
}

void DungeonSeed::SetMesh(std::shared_ptr<engine::Mesh> mesh) {
  if (!meshFilter) meshFilter = gameObject().GetComponent<engine::MeshFilter>();
  if (meshFilter) meshFilter->mesh = std::move(mesh);
}

void DungeonSeed::CreateMesh() {
  // Starting empty drops pointers to nodes destroyed since the last build.
  metaballs.clear();
  for (const auto& object : scene().Objects()) {
    if (object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
    MetaballNode* node = object->GetComponent<MetaballNode>();
    if (!node || !node->enabled) continue;
    const MetaballSeedBase* owner = Utils::FindComponentInParents<MetaballSeedBase>(&object->transform());
    if (owner && owner != this) continue;
    metaballs.push_back(node);
  }
  const engine::MeshFilter* holder = meshFilter ? meshFilter : gameObject().GetComponent<engine::MeshFilter>();
  // The mesh is drawn through the holder's transform, which may sit on another object, so that
  // transform must be the one undone here.
  const engine::Mat4 toModel = holder ? holder->transform().WorldToLocalMatrix() : transform().WorldToLocalMatrix();
  MetaballCellCluster cluster;
  ConstructCellClusterFromNodes(cluster, toModel, metaballs);
  BuildMeshFromCells(cluster);
}
