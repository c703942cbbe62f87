// The builder's public entry points from cells: flatten the cells into ball records and a box,
// choose the grid cell size, refuse grids that are too large, then run the grid build.
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"
#include "metaball/core/metaball_grid_plan.h"

using engine::Bounds;
using engine::Vec3;

// Copies the values, so later edits to the cell do not reach the record. Tag and rotation are left
// behind.
MetaballPointInfo MetaballBuilder::BallOf(const MetaballCell& c) {
  MetaballPointInfo p;
  p.center = c.modelPosition;
  p.radius = c.radius;
  p.density = c.density;
  p.baseColor = c.baseColor;
  return p;
}

void MetaballBuilder::BallBox::Add(const MetaballCell& c) {
  for (int a = 0; a < 3; ++a) {
    const float p = c.modelPosition[a];
    const float r = c.radius;
    if (lo[a] > p - r) lo[a] = p - r;
    if (hi[a] < p + r) hi[a] = p + r;
  }
}

namespace jelly::metaball_grid {

float AutoCellSize(const Bounds& box, float quality) {
  const float q = quality < 0.f ? 0.f : (quality > 1.f ? 1.f : quality);
  const auto target = static_cast<int32_t>(q * static_cast<float>(MetaballBuilder::MaxGridCellCount()));
  const Vec3 size = box.Size();
  // The cube root of the volume per target cell: a 10 x 10 x 10 box with a target of 1000 cells
  // gives a size of 1. Degenerate results need no test here, because EstimateGridCells turns them
  // into an infinite count that CheckGrid refuses.
  return std::pow(size.x * size.y * size.z / static_cast<float>(target), 0.33333334f);
}

// The product is formed in double precision, so it never wraps. Counting at least one cell per
// axis keeps a flat box from hiding a huge grid behind a zero factor.
double EstimateGridCells(const Bounds& box, float cellSize) {
  // Written as a negated comparison so that NaN is caught along with zero and negative sizes.
  if (!(cellSize > 0.f) || !std::isfinite(cellSize)) return std::numeric_limits<double>::infinity();
  const Vec3 size = box.Size();
  double count = 1.0;
  for (int a = 0; a < 3; ++a) {
    const float cells = std::trunc(size[a] / cellSize);
    if (!std::isfinite(cells)) return std::numeric_limits<double>::infinity();  // NaN too
    // A 10 x 4 x 0.5 box with cell size 1 counts 10 x 4 x 1 = 40 cells.
    count *= cells < 1.f ? 1.0 : static_cast<double>(cells);
  }
  return count;
}

// The cell size must be positive and finite and the box must have passed the estimate, since the
// quotient is cast to an integer unchecked. An extent of 5 with cell size 2 rounds up to 3, plus 1
// is 4, doubled is 8 points on that axis.
int64_t GridPoints(const Bounds& box, float cellSize) {
  int64_t points = 1;
  for (int a = 0; a < 3; ++a) points *= 2 * (static_cast<int64_t>(std::ceil(box.extents[a] / cellSize)) + 1);
  return points;
}

}  // namespace jelly::metaball_grid

namespace {

// The count in single-precision general notation with up to seven significant digits.
std::string FormatCount(double count) {
  // Covers NaN and counts beyond the float range before the cast below. A count of 12345678 is
  // written as 1.234568E+07.
  if (!(count <= static_cast<double>(std::numeric_limits<float>::max()))) return "Infinity";
  return fmt::format("{:.7G}", static_cast<float>(count));
}

// A field that overflows single precision (huge densities, or huge ones of both signs that
// cancel) yields vertices, normals or colours that are not numbers; such a mesh is refused
// rather than handed on.
std::optional<std::string> CheckFinite(const engine::Mesh& mesh) {
  const auto finite = [](const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  bool ok = true;
  for (const Vec3& v : mesh.vertices) ok = ok && finite(v);
  for (const Vec3& n : mesh.normals) ok = ok && finite(n);
  for (const engine::Color& c : mesh.colors)
    ok = ok && std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
  if (ok) return std::nullopt;
  return std::string("The metaball field overflows single precision (densities too large); no mesh was built.\n") +
         "Make the balls' densities smaller";
}

// Like CheckFinite, returns no value to let the build go on and a message to stop it. A count
// exactly at the limit still passes.
std::optional<std::string> CheckGrid(const Bounds& box, float cellSize) {
  const double count = metaball_grid::EstimateGridCells(box, cellSize);
  if (count <= static_cast<double>(MetaballBuilder::MaxGridCellCount())) return std::nullopt;
  return "Too many grid cells for building mesh (" + FormatCount(count) + " > " +
         std::to_string(MetaballBuilder::MaxGridCellCount()) + " ).\n" +
         "Make the area smaller or set larger (MetaballSeedBase.gridSize)";
}

}  // namespace

// One walk fills both outputs, so the records follow the container's visiting order. Earlier
// contents of `ballPoints` are discarded.
void MetaballBuilder::AnalyzeCellCluster(MetaballCellClusterInterface& cellCluster, Bounds& bounds,
                                         std::vector<MetaballPointInfo>& ballPoints) {
  BallBox box;
  ballPoints.clear();
  ballPoints.reserve(static_cast<size_t>(cellCluster.CellCount()));
  cellCluster.DoForeachCell([&](MetaballCell& c) {
    box.Add(c);
    ballPoints.push_back(BallOf(c));
  });
  bounds = box.ToBounds();
}

std::optional<std::string> MetaballBuilder::CreateMeshFromBalls(const std::vector<MetaballPointInfo>& balls,
                                                                const Bounds& ballBox, float powerThreshold,
                                                                float gridCellSize, Vec3 uDir, Vec3 vDir, Vec3 uvOffset,
                                                                engine::Mesh& out_mesh, bool bReverse,
                                                                const std::optional<Bounds>& fixedBounds,
                                                                bool bAutoGridSize, float autoGridQuarity,
                                                                bool withSkin, bool withColor) {
  // Fixed bounds replace the balls' box entirely, including as the volume from which the automatic
  // cell size is derived.
  const Bounds box = fixedBounds ? *fixedBounds : ballBox;
  const float cellSize = bAutoGridSize ? metaball_grid::AutoCellSize(box, autoGridQuarity) : gridCellSize;
  // Must come before the build, which would otherwise start on an oversized grid. At this point
  // `out_mesh` is still as the caller passed it.
  if (auto refusal = CheckGrid(box, cellSize)) return refusal;
  BuildMetaballMesh(out_mesh, box.center, box.extents, cellSize, balls, powerThreshold, bReverse, uDir, vDir, uvOffset,
                    withSkin, withColor);
  if (auto refusal = CheckFinite(out_mesh)) {
    // The bind poses are set aside while the mesh is reset and then put back, so a refused mesh
    // loses its geometry but not these.
    std::vector<engine::Mat4> bindposes = std::move(out_mesh.bindposes);
    out_mesh = engine::Mesh{};
    out_mesh.bindposes = std::move(bindposes);
    return refusal;
  }
  return std::nullopt;
}

std::optional<std::string> MetaballBuilder::CreateMesh(MetaballCellClusterInterface& rootCell, float powerThreshold,
                                                       float gridCellSize, Vec3 uDir, Vec3 vDir, Vec3 uvOffset,
                                                       std::shared_ptr<engine::Mesh>& out_mesh, bool bReverse,
                                                       const std::optional<Bounds>& fixedBounds, bool bAutoGridSize,
                                                       float autoGridQuarity, bool withColor) {
  auto mesh = std::make_shared<engine::Mesh>();
  Bounds box;
  std::vector<MetaballPointInfo> balls;
  AnalyzeCellCluster(rootCell, box, balls);
  auto refusal = CreateMeshFromBalls(balls, box, powerThreshold, gridCellSize, uDir, vDir, uvOffset, *mesh, bReverse,
                                     fixedBounds, bAutoGridSize, autoGridQuarity, false, withColor);
  // Assigned even after a refusal, so callers have to test the returned message and not the
  // pointer to learn whether a surface was built.
  out_mesh = mesh;
  return refusal;
}

std::optional<std::string> MetaballBuilder::CreateMesh(MetaballCellClusterInterface& rootCell, const MeshDefinition& d,
                                                       std::shared_ptr<engine::Mesh>& out_mesh) {
  // The arguments are passed by position, and several neighbours share a type (three vectors,
  // several flags), so a swapped pair would still compile. Keep this order in step with the
  // overload above.
  return CreateMesh(rootCell, d.powerThreshold, d.gridCellSize, d.uDir, d.vDir, d.uvOffset, out_mesh, d.bReverse,
                    d.fixedBounds, d.bAutoGridSize, d.autoGridQuarity, d.withColor);
}
