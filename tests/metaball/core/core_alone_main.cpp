// A program made of the metaball core library alone (every object of it, linked whole) and the
// engine's math and log: it links only while the core needs no scene, UI or game code. Running it
// builds a mesh through each entry point of the core.
#include <cstdio>
#include <memory>
#include <vector>

#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"

int main() {
  jelly::MetaballCellCluster cluster;
  cluster.ReadPositionsString("(0, 0, 0);(0.6, 0, 0)");
  cluster.SetBaseRadius(0.5f);
  for (int i = 0; i < cluster.CellCount(); ++i) cluster.GetCell(i)->radius = 0.5f;
  std::shared_ptr<engine::Mesh> mesh;
  auto& builder = jelly::MetaballBuilder::Instance();
  if (auto refusal = builder.CreateMesh(cluster, 0.15f, 0.05f, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, mesh)) {
    std::fprintf(stderr, "refused: %s\n", refusal->c_str());
    return 1;
  }
  auto tree = jelly::SkinnedMetaballCell::ConstructFromString("(0, 0, 0);(0, 1, 0)", 0.6f);
  std::shared_ptr<engine::Mesh> refused;
  const bool tooFine = builder.CreateMesh(*tree, 0.15f, 0.0001f, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, refused).has_value();

  const int n = 8;
  std::vector<engine::Vec3> positions;
  std::vector<float> power;
  for (int z = 0; z < n; ++z)
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        positions.emplace_back(x, y, z);
        power.push_back(glm::length(engine::Vec3(x, y, z) - engine::Vec3(3.5f)) < 2.5f ? 1.f : 0.f);
      }
  auto grid = builder.CreateImplicitSurfaceMesh(n, n, n, positions, power, false, 0.5f, {1, 0, 0}, {0, 1, 0}, {});
  std::printf("balls %zu vertices, grid %zu vertices, fine grid refused: %s\n", mesh->VertexCount(),
              grid->VertexCount(), tooFine ? "yes" : "no");
  return mesh->VertexCount() > 0 && grid->VertexCount() > 0 && tooFine ? 0 : 1;
}
