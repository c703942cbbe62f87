// Whole metaball builds (power field to triangles), skinned builds and grid-surface extractions
// on the shared scenarios. Counters report vertices and triangles per build; times are per build.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/metaball_scenario.h"
#include "metaball/core/metaball_builder.h"

namespace {

const char* const kScenarios[] = {"blob", "medium", "large"};

// The scenario is loaded before the loop, so the timing covers the builds and not the loading.
void BM_BuildMetaballMesh(benchmark::State& state, const std::string& name) {
  const MetaballScenario s = LoadMetaballScenario(name);
  MetaballBuilder& builder = MetaballBuilder::Instance();
  // Declared outside the loop so that the counters can read the last build's mesh.
  engine::Mesh mesh;
  for (auto _ : state) {
    BuildMetaballScenario(builder, s, mesh);
    // Makes the result count as used, so the compiler cannot drop the build as dead work.
    benchmark::DoNotOptimize(mesh.vertices.data());
  }
  state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
  state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}

// The skinned entry point's build: colours and the two strongest balls per vertex as bone weights.
void BM_BuildSkinnedMetaballMesh(benchmark::State& state, const std::string& name) {
  const MetaballScenario s = LoadMetaballScenario(name);
  MetaballBuilder& builder = MetaballBuilder::Instance();
  engine::Mesh mesh;
  for (auto _ : state) {
    // The last argument asks for the skinned build; the plain benchmark leaves it out.
    BuildMetaballScenario(builder, s, mesh, true);
    benchmark::DoNotOptimize(mesh.boneWeights.data());
  }
  state.counters["vertices"] = static_cast<double>(mesh.vertices.size());
  state.counters["triangles"] = static_cast<double>(mesh.TriangleCount());
}

// The same field as the ball build, already sampled: extraction with normals and uv only.
void BM_CreateImplicitSurfaceMesh(benchmark::State& state, const std::string& name) {
  const MetaballScenario s = LoadMetaballScenario(name);
  MetaballBuilder& builder = MetaballBuilder::Instance();
  const int n[3] = {s.expectGrid[0], s.expectGrid[1], s.expectGrid[2]};
  std::vector<engine::Vec3> positions;
  std::vector<float> power;
  // Sampled once before the loop, which keeps the cost of the power field out of the measured
  // time.
  SampleMetaballScenarioField(s, positions, power);
  // Each iteration assigns a new mesh here, so letting go of the previous one is part of the
  // measured time. The last one stays for the counters.
  std::shared_ptr<engine::Mesh> mesh;
  for (auto _ : state) {
    mesh =
        builder.CreateImplicitSurfaceMesh(n[0], n[1], n[2], positions, power, false, s.threshold,
                                          engine::Vec3(1.f, 0.f, 0.f), engine::Vec3(0.f, 1.f, 0.f), engine::Vec3(0.f));
    benchmark::DoNotOptimize(mesh.get());
  }
  state.counters["vertices"] = static_cast<double>(mesh->vertices.size());
  state.counters["triangles"] = static_cast<double>(mesh->TriangleCount());
}

// The initializer runs before main, so the benchmarks are registered by the time BENCHMARK_MAIN
// looks for them. The bool exists only to give the lambda a place to run. Names join the function
// and the scenario, as in "BM_BuildMetaballMesh/blob", so a filter can pick either part.
const bool kRegistered = [] {
  for (const char* name : kScenarios) {
    // A scenario that does not exist gets no benchmark, so the others still run and
    // LoadMetaballScenario is not called for it.
    if (!MetaballScenarioExists(name)) continue;
    benchmark::RegisterBenchmark((std::string("BM_BuildMetaballMesh/") + name).c_str(), BM_BuildMetaballMesh, name)
        ->Unit(benchmark::kMillisecond);
  }
  // Separate loops keep the scenarios of one benchmark next to each other in registration order.
  for (const char* name : kScenarios) {
    if (!MetaballScenarioExists(name)) continue;
    benchmark::RegisterBenchmark((std::string("BM_BuildSkinnedMetaballMesh/") + name).c_str(),
                                 BM_BuildSkinnedMetaballMesh, name)
        ->Unit(benchmark::kMillisecond);
  }
  for (const char* name : kScenarios) {
    if (!MetaballScenarioExists(name)) continue;
    benchmark::RegisterBenchmark((std::string("BM_CreateImplicitSurfaceMesh/") + name).c_str(),
                                 BM_CreateImplicitSurfaceMesh, name)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
