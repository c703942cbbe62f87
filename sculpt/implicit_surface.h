#pragma once
// A sculpting surface: a fixed grid of sample points inside `fixedBounds` (in the surface's own
// model space), a power in 0..1 at every point, and the iso-surface of that power field as the
// mesh of `meshFilter` (and of `meshCollider`, when there is one).
//
// Grid layout: with cell size c and extent e on an axis, n = ceil(e / c) and the axis has
// 2 (n + 1) points from centre - (n + 1) c up to centre + n c. Point (x, y, z) has index
// x + y countX + z countX countY (x fastest). The mask is 0 on the grid's outer layer and 1
// inside, so the surface always closes inside the box.
//
// A cell size that is not a positive finite number, or a grid larger than the metaball builder
// accepts, is refused with an error line: the maps stay empty and the current mesh stays shown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "metaball/scene/metaball_seed.h"

class ImplicitSurface : public ImplicitSurfaceMeshCreaterBase {
 public:
  engine::MeshFilter* meshFilter = nullptr;       // receives the mesh; looked up on this object when unset
  engine::MeshCollider* meshCollider = nullptr;   // receives the same mesh, when set
  std::vector<engine::Vec3> _positionMap;         // model-space position of every grid point
  std::vector<float> _powerMap;                   // power of every grid point, 0..1
  std::vector<float> _powerMapMask;               // 0 on the outer layer, 1 inside
  int32_t _countX = 0, _countY = 0, _countZ = 0;  // grid points per axis
  bool _bMapsDirty = true;                        // the maps must be built before the next mesh

  // The mesh holder: `meshFilter`, first looked up on this object (and kept) when unset.
  engine::MeshFilter* GetMeshFilter();
  std::shared_ptr<engine::Mesh> Mesh() const override;
  void SetMesh(std::shared_ptr<engine::Mesh> mesh) override;

  // Builds the grid and its maps, then InitializePowerMap; clears _bMapsDirty. False (with the
  // error line logged and the maps emptied) when the grid is refused.
  bool ResetMaps();
  // Sets every power to 0.
  virtual void InitializePowerMap();
  // Builds the mesh of the current power field (building the grid first when the maps are dirty)
  // and installs it in the mesh holder and the collider. Without a grid nothing changes.
  void CreateMesh() override;

  // Cell size and first grid point of the maps built last (0 and the origin before that).
  float CellSize() const { return cellSize_; }
  const engine::Vec3& GridOrigin() const { return gridOrigin_; }
  size_t PointCount() const { return _powerMap.size(); }
  // Why the last ResetMaps refused the grid; absent after a good one.
  const std::optional<std::string>& GridError() const { return gridError_; }

  // Index of grid point (x, y, z).
  size_t Index(int x, int y, int z) const {
    return static_cast<size_t>(x) + static_cast<size_t>(y) * _countX +
           static_cast<size_t>(z) * _countX * static_cast<size_t>(_countY);
  }

 private:
  // The cell size the settings ask for (not checked).
  float WantedCellSize() const;
  std::optional<std::string> CheckGrid(float c, const int64_t n[3]) const;

  float cellSize_ = 0.f;
  engine::Vec3 gridOrigin_{0.f};
  std::optional<std::string> gridError_;
};
