#pragma once
// The blob's surface: rebuilt from the metaball nodes of the pieces attached to the player, each
// with the ball radius of the blob's current mode, in the model space of the mesh holder.
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/mesh_renderer.h"
#include "metaball/core/metaball_cell.h"
#include "metaball/scene/metaball_seed.h"

class Player;

class StaticMetaballSeed : public MetaballSeedBase {
 public:
  StaticMetaballSeed();

  // The mesh holder whose mesh this seed replaces and whose transform defines the model space;
  // the holder on the seed's own object when the scene sets none.
  engine::MeshFilter* meshFilter = nullptr;
  // The cells of the last build.
  std::unique_ptr<MetaballCellCluster> _cellCluster;
  // The nodes of the last build, in the order of the player's attached pieces.
  std::vector<MetaballNode*> metaballs;
  // Whose attached pieces make the blob.
  Player* player = nullptr;

  // Ball radius of the blob's pieces in blob mode (skinId 0) and in jelly mode (any other).
  // The scene sets them to fit its slot layout; a seed starts with 0.35 and 0.45.
  float blobRadius = NodeRadiusForSkin(0);
  float jellyRadius = NodeRadiusForSkin(1);
  float NodeRadius(int skinId) const { return skinId != 0 ? jellyRadius : blobRadius; }
  static constexpr float NodeRadiusForSkin(int skinId) { return skinId != 0 ? 0.45f : 0.35f; }

  bool IsTreeShape() const override { return false; }
  std::shared_ptr<engine::Mesh> Mesh() const override;
  void SetMesh(std::shared_ptr<engine::Mesh> mesh) override;
  void Awake() override;
  void CreateMesh() override;
  // Fills `cluster` with one cell per entry of `metaballs`; `toLocalMtx` is the world-to-model matrix.
  void ConstructCellCluster(MetaballCellCluster& cluster, const engine::Mat4& toLocalMtx);
};
