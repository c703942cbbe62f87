// jelly-mesh's ball list on arbitrary input, including the build: reading either succeeds or
// throws BallListError; a build either is refused with a message or gives a mesh of finite
// numbers whose triangles index its vertices.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "tools/ball_list.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_grid_plan.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Grids larger than this are left unbuilt here, to keep the runs fast; the builder's own limit
// (a refusal) is still reached through the count check.
constexpr double kMaxFuzzGridCells = 100000.0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  MetaballCellCluster cluster;
  BallList list;
  try {
    list = ReadBallList(text, "fuzz.json", cluster);
  } catch (const BallListError&) {
    return 0;
  }
  const float cellSize = list.cellSize.value_or(0.2f);
  const float threshold = list.threshold.value_or(0.15f);
  if (!(cellSize > 0.f) || !std::isfinite(cellSize)) return 0;  // jelly-mesh refuses these itself

  engine::Bounds box;
  std::vector<MetaballPointInfo> balls;
  MetaballBuilder::Instance().AnalyzeCellCluster(cluster, box, balls);
  const double cells = metaball_grid::EstimateGridCells(box, cellSize);
  if (cells > kMaxFuzzGridCells && cells <= static_cast<double>(MetaballBuilder::MaxGridCellCount())) return 0;

  std::shared_ptr<engine::Mesh> mesh;
  const auto refusal = MetaballBuilder::Instance().CreateMesh(cluster, threshold, cellSize, {1, 0, 0}, {0, 1, 0},
                                                              {0, 0, 0}, mesh, false, std::nullopt, false, 0.2f, true);
  Check(mesh != nullptr);
  if (refusal) {
    Check(!refusal->empty() && mesh->VertexCount() == 0);
    return 0;
  }
  for (const engine::Vec3& v : mesh->vertices) Check(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
  for (const uint32_t index : mesh->triangles) Check(index < mesh->VertexCount());
  Check(mesh->triangles.size() % 3 == 0);
  return 0;
}
