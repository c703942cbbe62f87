// Cost of one track sample as the road grows: it should stay flat from 100 to 100,000 points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "track/interpolation_points.h"

namespace {

std::vector<engine::Vec3> Road(int n) {
  std::vector<engine::Vec3> pts;
  pts.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float z = static_cast<float>(i);
    pts.push_back({3.f * std::sin(z * 0.05f), -0.1f * z, z});
  }
  return pts;
}

// A mover advancing along the road by a quarter unit per sample (points are about a unit
// apart), as the blob does every frame.
void BM_SampleAdvancing(benchmark::State& state) {
  InterpolationPoints track(Road(static_cast<int>(state.range(0))));
  FollowPoint point(0.f);
  const float step = 0.25f;
  for (auto _ : state) {
    point.distance += step;
    if (point.distance >= track.Length()) point.distance = 0.f;
    track.GetFollowerPosition(point);
    benchmark::DoNotOptimize(point.position);
  }
}

// Samples jumping around the road (no locality at all).
void BM_SampleScattered(benchmark::State& state) {
  InterpolationPoints track(Road(static_cast<int>(state.range(0))));
  FollowPoint point(0.f);
  const float length = track.Length();
  float u = 0.f;
  for (auto _ : state) {
    u += 0.6180339f;
    if (u >= 1.f) u -= 1.f;
    point.distance = u * length;
    track.GetFollowerPosition(point);
    benchmark::DoNotOptimize(point.position);
  }
}

}  // namespace

BENCHMARK(BM_SampleAdvancing)->RangeMultiplier(10)->Range(100, 100000);
BENCHMARK(BM_SampleScattered)->RangeMultiplier(10)->Range(100, 100000);
