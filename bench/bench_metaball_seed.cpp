// The blob's surface as the game rebuilds it every frame: a cluster of a few dozen cells through
// the cell entry point, and the whole seed rebuild from the player's attached pieces.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/core/scene.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"
#include "player/jelly.h"
#include "player/player.h"
#include "player/static_metaball_seed.h"

namespace {

// A blob-like ring of pieces around the origin.
engine::Vec3 PiecePosition(int i, int n) {
  // The pieces stand evenly on a circle of radius 0.45 while their height swings by 0.25 around
  // 0.3, three waves to a turn. With n = 12, piece 1 is at 30 degrees, where sin(3a) is 1, so it
  // lies at about (0.39, 0.55, 0.225).
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
  return {0.45f * std::cos(a), 0.25f * std::sin(3.f * a) + 0.3f, 0.45f * std::sin(a)};
}

void BM_CreateMeshFromCluster(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  // Kept outside the loop, so each build is handed the pointer the previous one left. The cluster
  // is filled anew in every iteration, and that cost is part of the measured time.
  std::shared_ptr<engine::Mesh> mesh;
  for (auto _ : state) {
    MetaballCellCluster cluster;
    for (int i = 0; i < n; ++i) cluster.AddCell(PiecePosition(i, n), 0.f, 0.35f, engine::Color{1, 0.6f, 0.6f, 1});
    auto error = MetaballBuilder::Instance().CreateMesh(cluster, 0.15f, 0.05f, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, mesh,
                                                        false, std::nullopt, false, 0.2f, true);
    benchmark::DoNotOptimize(error);
    benchmark::DoNotOptimize(mesh.get());
  }
  // Read after the loop, so at least one build must have set the pointer.
  state.counters["vertices"] = static_cast<double>(mesh->VertexCount());
}
BENCHMARK(BM_CreateMeshFromCluster)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond);

void BM_StaticSeedRebuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Scene scene;
  auto* player = scene.CreateObject("player")->AddComponent<Player>();
  engine::GameObject* surface = scene.CreateObject("surface");
  auto* seed = surface->AddComponent<StaticMetaballSeed>();
  seed->meshFilter = surface->AddComponent<engine::MeshFilter>();
  seed->player = player;
  seed->gridSize = 0.05f;
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = scene.CreateObject("Jelly");
    go->transform().SetPosition(PiecePosition(i, n));
    auto* jelly = go->AddComponent<Jelly>();
    jelly->metaball = go->AddComponent<MetaballNode>();
    // The scene is never stepped here, so the links from player to piece to node are set by hand,
    // before the timing starts.
    player->gameJelly.push_back(jelly);
  }
  for (auto _ : state) {
    seed->CreateMesh();
    benchmark::DoNotOptimize(seed->Mesh().get());
  }
  state.counters["vertices"] = static_cast<double>(seed->Mesh()->VertexCount());
}
BENCHMARK(BM_StaticSeedRebuild)->Arg(12)->Arg(40)->Unit(benchmark::kMillisecond);

}  // namespace
