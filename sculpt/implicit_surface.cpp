/*
 * Keeps a regular grid of power values around fixedBounds and turns it into a mesh. ResetMaps
 * picks the cell size, has CheckGrid judge it, and fills parallel arrays of positions, powers and
 * an edge mask, with x running fastest and z slowest. CreateMesh rebuilds these maps only when
 * they are marked dirty, then hands positions and powers to the metaball builder. A refused grid
 * leaves the arrays empty, which CreateMesh takes as its sign to stop.
 */
#include "sculpt/implicit_surface.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/log.h"
#include "metaball/core/metaball_builder.h"

using engine::Vec3;

namespace {
// Grid points a surface may hold in all, whatever the cell estimate says (a very flat box can
// truncate the estimate to few cells while still asking for a huge grid).
constexpr double kMaxGridPoints = 2.0 * MetaballBuilder::_maxGridCellCount;
}  // namespace

engine::MeshFilter* ImplicitSurface::GetMeshFilter() {
  if (!meshFilter) meshFilter = gameObject().GetComponent<engine::MeshFilter>();
  return meshFilter;
}

std::shared_ptr<engine::Mesh> ImplicitSurface::Mesh() const {
  // A const call cannot store the holder it finds, so the lookup repeats while meshFilter is
  // unset; GetMeshFilter keeps its result.
  const engine::MeshFilter* holder = meshFilter ? meshFilter : gameObject().GetComponent<engine::MeshFilter>();
  return holder ? holder->mesh : nullptr;
}

void ImplicitSurface::SetMesh(std::shared_ptr<engine::Mesh> mesh) {
  // The replaced mesh goes as soon as nothing else holds it (the renderer keeps no owning handle).
  if (engine::MeshFilter* holder = GetMeshFilter()) holder->mesh = std::move(mesh);
}

float ImplicitSurface::WantedCellSize() const {
  if (!bAutoGridSize) return gridSize;
  const float q = std::clamp(autoGridQuarity, 0.f, 1.f);
  const auto target = static_cast<int32_t>(q * static_cast<float>(MetaballBuilder::MaxGridCellCount()));
  const Vec3 size = fixedBounds.Size();
  // Cube root of the volume per cell: a 2 x 2 x 2 box with a target of 1000 cells gives 8 / 1000 =
  // 0.008, so a size of 0.2. A target of 0 gives infinity or NaN, which CheckGrid refuses.
  return std::pow(size.x * size.y * size.z / static_cast<float>(target), 0.33333334f);
}

std::optional<std::string> ImplicitSurface::CheckGrid(float c, const int64_t n[3]) const {
  // Tested first because the estimate below divides by c.
  if (!std::isfinite(c) || !(c > 0.f))
    return fmt::format("cell size {} is not a positive finite number (gridSize {}, automatic size {}, quality {})", c,
                       gridSize, bAutoGridSize ? "on" : "off", autoGridQuarity);
  // The metaball builder's own check: cells estimated from the box, each axis truncated.
  const Vec3 size = fixedBounds.Size();
  double cells = 1.0;
  for (int a = 0; a < 3; ++a) cells *= std::trunc(static_cast<double>(size[a] / c));
  double points = 1.0;
  // Multiplied as double, since three axes of up to 1e9 steps each would overflow an int64_t.
  for (int a = 0; a < 3; ++a) points *= 2.0 * (static_cast<double>(n[a]) + 1.0);
  if (cells > MetaballBuilder::MaxGridCellCount() || points > kMaxGridPoints)
    return fmt::format(
        "a grid of {} x {} x {} points (cell size {}) is over the limit of {} cells; make fixedBounds smaller or "
        "gridSize larger",
        2.0 * (n[0] + 1.0), 2.0 * (n[1] + 1.0), 2.0 * (n[2] + 1.0), c, MetaballBuilder::MaxGridCellCount());
  return std::nullopt;
}

bool ImplicitSurface::ResetMaps() {
  const float c = WantedCellSize();
  int64_t n[3] = {0, 0, 0};
  if (std::isfinite(c) && c > 0.f)
    for (int a = 0; a < 3; ++a) {
      // Steps from the centre, rounded up to cover the box: an extent of 1 with cells of 0.3 gives
      // 4. The clamp keeps a huge count within int64_t, so it still reaches CheckGrid to be
      // refused.
      const double steps = std::ceil(static_cast<double>(fixedBounds.extents[a] / c));
      n[a] = std::isfinite(steps) ? static_cast<int64_t>(std::clamp(steps, 0.0, 1e9)) : int64_t{1000000000};
    }
  gridError_ = CheckGrid(c, n);
  // Cleared on refusal too, so CreateMesh does not check and log the same bad grid again until the
  // maps are next marked dirty.
  _bMapsDirty = false;
  if (gridError_) {
    engine::LogError("ImplicitSurface: {}; the surface keeps its current mesh", *gridError_);
    _positionMap.clear();
    _powerMap.clear();
    _powerMapMask.clear();
    _countX = _countY = _countZ = 0;
    return false;
  }
  cellSize_ = c;
  // With n = 4 an axis has 10 points, and the centre falls on point n + 1 = 5, so they run from -5
  // to +4 cells about it.
  _countX = static_cast<int32_t>(2 * (n[0] + 1));
  _countY = static_cast<int32_t>(2 * (n[1] + 1));
  _countZ = static_cast<int32_t>(2 * (n[2] + 1));
  const Vec3 centre = fixedBounds.center;
  gridOrigin_ = Vec3(centre.x - static_cast<float>(n[0] + 1) * c, centre.y - static_cast<float>(n[1] + 1) * c,
                     centre.z - static_cast<float>(n[2] + 1) * c);
  // The cast comes first so that the whole product is taken in size_t, not int32_t.
  const size_t count = static_cast<size_t>(_countX) * _countY * _countZ;
  _positionMap.assign(count, Vec3(0.f));
  _powerMap.assign(count, 0.f);
  _powerMapMask.assign(count, 0.f);
  size_t i = 0;
  for (int z = 0; z < _countZ; ++z)
    for (int y = 0; y < _countY; ++y)
      for (int x = 0; x < _countX; ++x, ++i) {
        _positionMap[i] = gridOrigin_ + c * Vec3(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
        const bool outer = x == 0 || y == 0 || z == 0 || x == _countX - 1 || y == _countY - 1 || z == _countZ - 1;
        _powerMapMask[i] = outer ? 0.f : 1.f;
      }
  InitializePowerMap();
  _bMapsDirty = false;
  return true;
}

void ImplicitSurface::InitializePowerMap() { std::fill(_powerMap.begin(), _powerMap.end(), 0.f); }

void ImplicitSurface::CreateMesh() {
  if (_bMapsDirty) ResetMaps();
  if (_powerMap.empty()) return;  // refused grid: keep what is shown
  Vec3 u, v, offset;
  GetUVBaseVector(u, v, offset);
  std::shared_ptr<engine::Mesh> mesh = MetaballBuilder::Instance().CreateImplicitSurfaceMesh(
      _countX, _countY, _countZ, _positionMap, _powerMap, bReverse, powerThreshold, u, v, offset);
  mesh->RecalculateBounds();
  mesh->MarkChanged();
  SetMesh(mesh);
  if (meshCollider) meshCollider->SetMesh(mesh);
}
