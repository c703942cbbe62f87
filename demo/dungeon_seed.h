#pragma once
// The dungeon's metaball surface: rebuilt on demand from every metaball node of the scene that
// belongs to no other seed: the nodes laid out under this seed's object, and the balls the walker
// adds at the scene's root. The cells live in the model space of the seed's mesh holder.
#include <memory>
#include <vector>

#include "engine/render/mesh_renderer.h"
#include "metaball/core/metaball_cell.h"
#include "metaball/scene/metaball_seed.h"

class DungeonSeed : public MetaballSeedBase {
 public:
  engine::MeshFilter* meshFilter = nullptr;  // the holder on this object when unset
  std::vector<MetaballNode*> metaballs;      // the nodes of the last build, in scene order

  bool IsTreeShape() const override { return false; }
  std::shared_ptr<engine::Mesh> Mesh() const override;
  void SetMesh(std::shared_ptr<engine::Mesh> mesh) override;
  void CreateMesh() override;
};
