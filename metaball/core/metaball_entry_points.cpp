// The builder's public entry points from cells: flatten the cells into ball records and a box,
// choose the grid cell size, refuse grids that are too large, then run the grid build.
#include <cmath>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"
#include "metaball/core/metaball_grid_plan.h"

using engine::Bounds;
using engine::Mat4;
using engine::Transform;
using engine::Vec3;

namespace {

MetaballPointInfo BallOf(const MetaballCell& c) {
  MetaballPointInfo p;
  p.center = c.modelPosition;
  p.radius = c.radius;
  p.density = c.density;
  p.baseColor = c.baseColor;
  return p;
}

// Box by its corners while it grows; it starts as the zero box at the origin, so the origin is
// always inside it.
struct GrowingBox {
  Vec3 lo{0.f}, hi{0.f};
  void Add(const MetaballCell& c) {
    for (int a = 0; a < 3; ++a) {
      const float p = c.modelPosition[a];
      const float r = c.radius;
      if (lo[a] > p - r) lo[a] = p - r;
      if (hi[a] < p + r) hi[a] = p + r;
    }
  }
  Bounds ToBounds() const { return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

}  // namespace

namespace metaball_grid {

float AutoCellSize(const Bounds& box, float quality) {
  const float q = quality < 0.f ? 0.f : (quality > 1.f ? 1.f : quality);
  const auto target = static_cast<int32_t>(q * static_cast<float>(MetaballBuilder::MaxGridCellCount()));
  const Vec3 size = box.Size();
  return std::pow(size.x * size.y * size.z / static_cast<float>(target), 0.33333334f);
}

// The product is formed in double precision, so it never wraps. Counting at least one cell per
// axis keeps a flat box from hiding a huge grid behind a zero factor.
double EstimateGridCells(const Bounds& box, float cellSize) {
  if (!(cellSize > 0.f) || !std::isfinite(cellSize)) return std::numeric_limits<double>::infinity();
  const Vec3 size = box.Size();
  double count = 1.0;
  for (int a = 0; a < 3; ++a) {
    const float cells = std::trunc(size[a] / cellSize);
    if (!std::isfinite(cells)) return std::numeric_limits<double>::infinity();  // NaN too
    count *= cells < 1.f ? 1.0 : static_cast<double>(cells);
  }
  return count;
}

int64_t GridPoints(const Bounds& box, float cellSize) {
  int64_t points = 1;
  for (int a = 0; a < 3; ++a) points *= 2 * (static_cast<int64_t>(std::ceil(box.extents[a] / cellSize)) + 1);
  return points;
}

}  // namespace metaball_grid

namespace {

// The count in single-precision general notation with up to seven significant digits.
std::string FormatCount(double count) {
  if (!std::isfinite(count)) return "Infinity";
  return fmt::format("{:.7G}", static_cast<float>(count));
}

std::optional<std::string> CheckGrid(const Bounds& box, float cellSize) {
  const double count = metaball_grid::EstimateGridCells(box, cellSize);
  if (count <= static_cast<double>(MetaballBuilder::MaxGridCellCount())) return std::nullopt;
  return "Too many grid cells for building mesh (" + FormatCount(count) + " > " +
         std::to_string(MetaballBuilder::MaxGridCellCount()) + " ).\n" +
         "Make the area smaller or set larger (MetaballSeedBase.gridSize)";
}

}  // namespace

void MetaballBuilder::AnalyzeCellCluster(MetaballCellClusterInterface& cellCluster, Bounds& bounds,
                                         std::vector<MetaballPointInfo>& ballPoints,
                                         const engine::Template<MetaballCellObject>& /*cellObjTemplate*/) {
  GrowingBox box;
  ballPoints.clear();
  ballPoints.reserve(static_cast<size_t>(cellCluster.CellCount()));
  cellCluster.DoForeachCell([&](MetaballCell& c) {
    box.Add(c);
    ballPoints.push_back(BallOf(c));
  });
  bounds = box.ToBounds();
}

void MetaballBuilder::AnalyzeCellClusterWithSkeleton(SkinnedMetaballCell& rootCell, Transform* root, Bounds& bounds,
                                                     std::vector<Transform*>& bones, std::vector<Mat4>& bindPoses,
                                                     std::vector<MetaballPointInfo>& ballPoints,
                                                     const engine::Template<MetaballCellObject>& cellObjTemplate) {
  if (!root) throw engine::Error("a skinned metaball mesh needs a root transform for its bones");
  engine::Scene& scene = root->gameObject().scene();
  const auto n = static_cast<size_t>(rootCell.CellCount());
  bones.clear();
  bindPoses.clear();
  ballPoints.clear();
  bones.reserve(n);
  bindPoses.reserve(n);
  ballPoints.reserve(n);
  std::unordered_map<const MetaballCell*, size_t> boneOf;
  GrowingBox box;

  rootCell.DoForeachSkinnedCell([&](SkinnedMetaballCell& c) {
    box.Add(c);

    engine::GameObject* boneObject = nullptr;
    if (cellObjTemplate) {
      MetaballCellObject* made = scene.Clone(cellObjTemplate);
      made->Setup(c.weak_from_this().lock());  // null for a cell not held by a shared_ptr
      boneObject = &made->gameObject();
    } else {
      boneObject = scene.CreateObject("Bone");
    }
    boneObject->name = c.tag && !c.tag->empty() ? *c.tag + "_Bone" : "Bone";

    Transform& bone = boneObject->transform();
    bone.SetParent(root, false);
    bone.SetLocalPosition(c.IsRoot() ? Vec3{0.f} : c.parent->modelPosition);
    bone.SetLocalRotation(c.modelRotation);
    bone.SetLocalScale(Vec3{1.f});
    if (!c.IsRoot()) {
      // A visited node's parent was visited before it (pre-order), so its bone exists.
      const auto it = boneOf.find(c.parent);
      if (it != boneOf.end()) bone.SetParent(bones[it->second], true);
    }

    boneOf[&c] = bones.size();
    bones.push_back(&bone);
    bindPoses.push_back(bone.WorldToLocalMatrix() * root->LocalToWorldMatrix());
    ballPoints.push_back(BallOf(c));
  });
  bounds = box.ToBounds();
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
  if (fixedBounds) box = *fixedBounds;
  const float cellSize = bAutoGridSize ? metaball_grid::AutoCellSize(box, autoGridQuarity) : gridCellSize;

  if (auto refusal = CheckGrid(box, cellSize)) {
    out_mesh = mesh;
    return refusal;
  }
  BuildMetaballMesh(*mesh, box.center, box.extents, cellSize, balls, powerThreshold, bReverse, uDir, vDir, uvOffset,
                    false, withColor);
  out_mesh = mesh;
  return std::nullopt;
}

std::optional<std::string> MetaballBuilder::CreateMeshWithSkeleton(
    SkinnedMetaballCell& rootCell, Transform* root, float powerThreshold, float gridCellSize, Vec3 uDir, Vec3 vDir,
    Vec3 uvOffset, std::shared_ptr<engine::Mesh>& out_mesh, std::vector<Transform*>& out_bones,
    const engine::Template<MetaballCellObject>& cellObjTemplate, bool bReverse, const std::optional<Bounds>& fixedBounds,
    bool bAutoGridSize, float autoGridQuarity, bool withColor) {
  auto mesh = std::make_shared<engine::Mesh>();
  Bounds box;
  std::vector<Transform*> bones;
  std::vector<Mat4> bindPoses;
  std::vector<MetaballPointInfo> balls;
  AnalyzeCellClusterWithSkeleton(rootCell, root, box, bones, bindPoses, balls, cellObjTemplate);
  if (fixedBounds) box = *fixedBounds;
  const float cellSize = bAutoGridSize ? metaball_grid::AutoCellSize(box, autoGridQuarity) : gridCellSize;
  mesh->bindposes = bindPoses;

  if (auto refusal = CheckGrid(box, cellSize)) {
    out_mesh = mesh;
    out_bones = bones;
    return refusal;
  }
  BuildMetaballMesh(*mesh, box.center, box.extents, cellSize, balls, powerThreshold, bReverse, uDir, vDir, uvOffset,
                    true, withColor);
  out_mesh = mesh;
  out_bones = bones;
  return std::nullopt;
}
