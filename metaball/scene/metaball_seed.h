#pragma once
// Scene components that connect a scene to the metaball surface: the base of every surface
// creator (grid and iso-level settings), the base of the metaball seeds (which rebuild a mesh from
// metaball nodes), the nodes themselves, the per-frame rebuild trigger and the texture guide.
//
// A seed owns nothing but its settings and the last build's outcome: the mesh lives in a mesh
// holder (engine::MeshFilter), and a successful rebuild replaces the holder's mesh, releasing the
// previous one at once. A refused build keeps the holder's mesh, logs "MetaballError : " with the
// builder's message and offers the same line for the debug overlay (errorLine) every frame until
// the next good build.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/geometry/mesh.h"
#include "engine/render/mesh_renderer.h"
#include "metaball/core/metaball_cell.h"

class MetaballUVGuide;
class MetaballSeedBase;

// Base of every surface creator.
class ImplicitSurfaceMeshCreaterBase : public engine::Component {
 public:
  float gridSize = 0.2f;                       // grid cell edge length in model units
  bool bAutoGridSize = false;                  // let the builder derive the cell size from the box volume
  float autoGridQuarity = 0.2f;                // share of the grid cell limit the automatic size aims at
  engine::Ref<MetaballUVGuide> uvProjectNode;  // texture projection guide, may be absent
  float powerThreshold = 0.15f;                // iso level of the surface
  bool bReverse = false;                       // reverse the face winding
  engine::Bounds fixedBounds{engine::Vec3{0.f}, engine::Vec3{5.f}};  // grid box in model space

  // Rebuilds the surface.
  virtual void CreateMesh() = 0;
  // The surface's current mesh, and replacing it.
  virtual std::shared_ptr<engine::Mesh> Mesh() const = 0;
  virtual void SetMesh(std::shared_ptr<engine::Mesh> mesh) = 0;
  // Per-frame hook; a surface rebuilds only when asked (see AutoUpdate).
  void Update() override {}

  // gridSize, but never below the smallest positive float (a gridSize of 0 or below becomes that).
  float GridSize() const;
  // Texture projection: the guide's world right and up axes divided by its scales (at least
  // 0.001), and minus its local position; (1, 0, 0), (0, 1, 0), (0, 0, 0) without a guide.
  void GetUVBaseVector(engine::Vec3& uDir, engine::Vec3& vDir, engine::Vec3& offset) const;
};

// One ball of a metaball surface, placed by its scene object.
class MetaballNode : public engine::Component {
 public:
  float baseRadius = 1.f;
  bool bSubtract = false;                       // carve instead of adding
  engine::Color baseColor{1.f, 1.f, 1.f, 1.f};  // alpha is not used
  engine::Ref<MetaballSeedBase> _seed;          // for design-view drawing only
  std::shared_ptr<engine::Mesh> _boneMesh;      // for design-view drawing only

  virtual float Density() const { return bSubtract ? -1.f : 1.f; }
  virtual float Radius() const { return baseRadius; }
};

// A node that only anchors a tree: it adds nothing to the surface.
class MetaballRootNode : public MetaballNode {
 public:
  float Density() const override { return 0.f; }
};

// Base of the metaball seeds.
class MetaballSeedBase : public ImplicitSurfaceMeshCreaterBase {
 public:
  float baseRadius = 1.f;                // default ball radius of tree-shaped seeds
  bool bUseFixedBounds = false;          // pass fixedBounds to the builder
  bool bUseColor = true;                 // ask the builder for vertex colours
  std::optional<std::string> _errorMsg;  // the builder's message of the last build, absent after a good one
  std::vector<engine::Ref<engine::GameObject>> _boneNodes;  // bone objects of a tree-shaped seed

  // Fired at the end of every frame while the last build was refused, with "MetaballError : "
  // and the message; the program connects it to its debug overlay.
  engine::Event<const std::string&> errorLine;

  virtual bool IsTreeShape() const = 0;

  // Fires errorLine while there is a message.
  void LateUpdate() override;

 protected:
  // One cell per node, in order: the node's offset from this seed's world position taken into
  // model space by `toLocalMtx` without translation, the node's radius, colour (alpha dropped),
  // object name as tag, and density. Spacing coefficient 0, so no node is dropped.
  void ConstructCellClusterFromNodes(MetaballCellCluster& cluster, const engine::Mat4& toLocalMtx,
                                     const std::vector<MetaballNode*>& nodes) const;
  // Asks the builder for a mesh of `cluster` with this seed's settings. On success the new mesh
  // (bounds recomputed) replaces Mesh(); on refusal the message is logged, kept in _errorMsg, and
  // the current mesh stays.
  void BuildMeshFromCells(MetaballCellClusterInterface& cluster);
};

// Rebuilds the surface creator on its own object once every frame.
class AutoUpdate : public engine::Component {
 public:
  ImplicitSurfaceMeshCreaterBase* _surface = nullptr;

  void Awake() override;
  void Update() override;
};

// The frame of a surface's texture projection; one texture tile is uScale by vScale.
class MetaballUVGuide : public engine::Component {
 public:
  float uScale = 1.f;
  float vScale = 1.f;
};
