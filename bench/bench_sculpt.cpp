// A stroke on a 100 x 100 x 100 sculpting grid: the stroke alone (it visits only the points near
// the brush), the same stroke test run over every grid point for comparison, the mesh rebuild
// alone, and a stroke with its rebuild as the demo fires it.
#include <benchmark/benchmark.h>

#include <cmath>

#include "engine/core/scene.h"
#include "sculpt/incremental_modeling.h"

namespace {

struct Grid {
  engine::Scene scene;
  IncrementalModeling* surface = nullptr;
  engine::Transform* brush = nullptr;

  Grid() {
    engine::GameObject* o = scene.CreateObject("surface");
    o->AddComponent<engine::MeshFilter>();
    surface = o->AddComponent<IncrementalModeling>();
    surface->fixedBounds = {engine::Vec3(0.f), engine::Vec3(4.9f)};  // n = 49: 100 points per axis
    surface->gridSize = 0.1f;
    surface->bSaveBrushHistory = false;
    brush = &scene.CreateObject("brush")->transform();
    surface->ResetMaps();
    // A block of material to dig into.
    brush->SetPosition(engine::Vec3(0.f));
    surface->AddBox(*brush, engine::Vec3(3.5f), 1.f, 0.3f);
  }
  // A carving stroke on the block's face, a little further along each time.
  void Next(int i) { brush->SetPosition({-3.f + 0.05f * static_cast<float>(i % 120), 0.4f, -3.5f}); }
};

void BM_StrokeOnly(benchmark::State& state) {
  Grid g;
  int i = 0;
  for (auto _ : state) {
    g.Next(i++);
    const engine::Mat4 m = g.brush->WorldToLocalMatrix() * g.surface->transform().LocalToWorldMatrix();
    IncrementalModeling::Brush(0.2f, -1.f, m, 0.6f, engine::Vec3(1.f), IncrementalModeling::Shape::sphere)
        .Draw(*g.surface);
    benchmark::DoNotOptimize(g.surface->_powerMap.data());
  }
  state.counters["points"] = static_cast<double>(g.surface->PointCount());
}
BENCHMARK(BM_StrokeOnly)->Unit(benchmark::kMicrosecond);

// The sphere test over every point, as a stroke without a window would run it.
void BM_StrokeTestOverWholeGrid(benchmark::State& state) {
  Grid g;
  int i = 0;
  for (auto _ : state) {
    g.Next(i++);
    const engine::Mat4 m = g.brush->WorldToLocalMatrix() * g.surface->transform().LocalToWorldMatrix();
    IncrementalModeling& s = *g.surface;
    for (size_t k = 0; k < s._powerMap.size(); ++k) {
      const engine::Vec3 p(m * engine::Vec4(s._positionMap[k], 1.f));
      const float d = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      if (d >= 0.6f) continue;
      s._powerMap[k] =
          std::clamp(s._powerMap[k] - std::clamp((0.6f - d) / 0.2f, 0.f, 1.f), 0.f, 1.f) * s._powerMapMask[k];
    }
    benchmark::DoNotOptimize(s._powerMap.data());
  }
}
BENCHMARK(BM_StrokeTestOverWholeGrid)->Unit(benchmark::kMicrosecond);

void BM_MeshRebuild(benchmark::State& state) {
  Grid g;
  for (auto _ : state) {
    g.surface->CreateMesh();
    benchmark::DoNotOptimize(g.surface->Mesh().get());
  }
  state.counters["vertices"] = static_cast<double>(g.surface->Mesh()->VertexCount());
}
BENCHMARK(BM_MeshRebuild)->Unit(benchmark::kMillisecond);

void BM_StrokeAndRebuild(benchmark::State& state) {
  Grid g;
  int i = 0;
  for (auto _ : state) {
    g.Next(i++);
    g.surface->AddSphere(*g.brush, 0.6f, -1.f, 0.2f);
    benchmark::DoNotOptimize(g.surface->Mesh().get());
  }
  state.counters["vertices"] = static_cast<double>(g.surface->Mesh()->VertexCount());
}
BENCHMARK(BM_StrokeAndRebuild)->Unit(benchmark::kMillisecond);

}  // namespace
