/*
 * Collects the nodes of the player's attached pieces, turns them into cells in model space and
 * builds the mesh from those cells. The node list and the cell cluster are both replaced at each
 * CreateMesh and keep that build's state until the next.
 */
#include "player/static_metaball_seed.h"

#include "engine/core/game_object.h"
#include "engine/core/transform.h"
#include "player/jelly.h"
#include "player/player.h"

StaticMetaballSeed::StaticMetaballSeed() : _cellCluster(std::make_unique<MetaballCellCluster>()) {
  gridSize = 0.09f;  // the blob is small: a finer grid than a toolkit surface's default
}

std::shared_ptr<engine::Mesh> StaticMetaballSeed::Mesh() const { return meshFilter ? meshFilter->mesh : nullptr; }

void StaticMetaballSeed::SetMesh(std::shared_ptr<engine::Mesh> mesh) {
  if (meshFilter) meshFilter->mesh = std::move(mesh);  // the previous mesh goes as soon as nothing holds it
}

void StaticMetaballSeed::Awake() {
  if (!meshFilter) meshFilter = gameObject().GetComponent<engine::MeshFilter>();
}

void StaticMetaballSeed::CreateMesh() {
  metaballs.clear();
  if (player) {
    const float radius = NodeRadius(player->skinId);
    for (const engine::Ref<Jelly>& ref : player->gameJelly) {
      Jelly* jelly = ref.Get();
      if (!jelly || !jelly->metaball) continue;
      metaballs.push_back(jelly->metaball);
      // Written into the node at each build, so a mode switch shows at the next CreateMesh and a
      // radius set elsewhere is overwritten.
      jelly->metaball->baseRadius = radius;
    }
  }
  // Starting from a fresh cluster keeps cells of pieces lost since the last build out of the mesh.
  _cellCluster = std::make_unique<MetaballCellCluster>();
  const engine::Mat4 toLocal =
      meshFilter ? meshFilter->transform().WorldToLocalMatrix() : transform().WorldToLocalMatrix();
  ConstructCellCluster(*_cellCluster, toLocal);
  BuildMeshFromCells(*_cellCluster);
}

void StaticMetaballSeed::ConstructCellCluster(MetaballCellCluster& cluster, const engine::Mat4& toLocalMtx) {
  ConstructCellClusterFromNodes(cluster, toLocalMtx, metaballs);
}
