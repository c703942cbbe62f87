/*
 * Turns a JSON ball set into a mesh through the builder, and separately computes the same set's
 * field point by point for comparison. Loading derives the bounding box from the balls; both the
 * build and the sampled field then take their grid from that box and the scenario's cell size. The
 * sampler repeats the grid arithmetic on its own, so it has to stay in step with the builder's or
 * the two no longer describe the same points.
 */
#pragma once
// Ball-set scenarios (JSON files in the shared bench folder) and direct access to the builder's
// private BuildMetaballMesh, for the metaball benchmarks and tests.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/geometry/mesh.h"
#include "metaball/core/metaball_builder.h"

// Compiles only while MetaballBuilder grants this struct access to its private members. The grid
// readers return what the builder currently holds, so call them after Build on the same builder
// and before the next one.
struct MetaballBuilderTestAccess {
  static void Build(MetaballBuilder& builder, engine::Mesh& mesh, engine::Vec3 center, engine::Vec3 extent,
                    float cellSize, const std::vector<MetaballPointInfo>& points, float threshold, bool bReverse,
                    engine::Vec3 uDir, engine::Vec3 vDir, engine::Vec3 uvOffset, bool withSkin, bool withColor) {
    builder.BuildMetaballMesh(mesh, center, extent, cellSize, points, threshold, bReverse, uDir, vDir, uvOffset,
                              withSkin, withColor);
  }
  // Grid of the last build.
  static engine::Vec3 GridOrigin(const MetaballBuilder& b) { return b.gridOrigin; }
  static std::array<int, 3> HalfResolution(const MetaballBuilder& b) {
    return {b.halfResolutionX, b.halfResolutionY, b.halfResolutionZ};
  }
  static std::array<int, 3> Resolution(const MetaballBuilder& b) {
    return {b.gridResolutionX, b.gridResolutionY, b.gridResolutionZ};
  }
};

struct MetaballScenario {
  std::string name;
  float cellSize = 0.f;
  float threshold = 0.f;
  std::vector<MetaballPointInfo> balls;
  engine::Bounds box;  // the balls' bounding box grown to contain the origin
  int expectGrid[3] = {0, 0, 0};
};

// The shared bench folder: $JELLYRUN_BENCH_DIR, else <repository>/../shared/bench, else /work/shared/bench.
inline std::filesystem::path MetaballScenarioDir() {
  // A set variable wins as it stands, with no check that the folder exists.
  if (const char* env = std::getenv("JELLYRUN_BENCH_DIR")) return env;
  const std::filesystem::path beside = std::filesystem::path(JELLYRUN_SOURCE_ROOT).parent_path() / "shared" / "bench";
  // The neighbouring folder counts only if blob.json is in it; a folder without that file falls
  // through to the fixed path.
  if (std::filesystem::exists(beside / "blob.json")) return beside;
  return "/work/shared/bench";
}

// Tests only that the file is there; a malformed one still throws when loaded.
inline bool MetaballScenarioExists(const std::string& name) {
  return std::filesystem::exists(MetaballScenarioDir() / (name + ".json"));
}

inline MetaballScenario LoadMetaballScenario(const std::string& name) {
  const std::filesystem::path file = MetaballScenarioDir() / (name + ".json");
  std::ifstream in(file);
  if (!in) throw std::runtime_error("cannot open scenario " + file.string());
  const nlohmann::json j = nlohmann::json::parse(in);
  MetaballScenario s;
  // The name may be missing and then falls back to the requested one. The fields read with at()
  // are required, and a missing one throws.
  s.name = j.value("name", name);
  s.cellSize = j.at("cellSize").get<float>();
  s.threshold = j.at("threshold").get<float>();
  // The box starts as the zero box at the origin and grows by every ball, axis by axis.
  engine::Vec3 lo(0.f), hi(0.f);
  for (const auto& b : j.at("balls")) {
    MetaballPointInfo p;
    for (int a = 0; a < 3; ++a) {
      p.center[a] = b.at("center").at(a).get<float>();
      p.baseColor[a] = b.at("color").at(a).get<float>();
    }
    p.radius = b.at("radius").get<float>();
    p.density = b.at("density").get<float>();
    for (int a = 0; a < 3; ++a) {
      // Both corners start at 0, so a box side moves only when a ball reaches past it. A single
      // ball at x = 2 with radius 0.5 leaves lo at 0 and moves hi to 2.5, giving centre 1.25 and
      // extent 1.25 on that axis.
      if (lo[a] > p.center[a] - p.radius) lo[a] = p.center[a] - p.radius;
      if (hi[a] < p.center[a] + p.radius) hi[a] = p.center[a] + p.radius;
    }
    s.balls.push_back(p);
  }
  s.box.center = (lo + hi) * 0.5f;
  s.box.extents = (hi - lo) * 0.5f;
  // Without this entry expectGrid stays at zeros, meaning no expectation was given.
  if (j.contains("expect")) {
    for (int a = 0; a < 3; ++a) s.expectGrid[a] = j["expect"]["grid"][a].get<int>();
  }
  return s;
}

// Builds a scenario as the cell-cluster entry point does: colours on, uv axes X and Y, no offset.
inline void BuildMetaballScenario(MetaballBuilder& builder, const MetaballScenario& s, engine::Mesh& mesh,
                                  bool withSkin = false, bool bReverse = false) {
  MetaballBuilderTestAccess::Build(builder, mesh, s.box.center, s.box.extents, s.cellSize, s.balls, s.threshold,
                                   bReverse, engine::Vec3(1.f, 0.f, 0.f), engine::Vec3(0.f, 1.f, 0.f),
                                   engine::Vec3(0.f), withSkin, true);
}

// The scenario's power field on the builder's grid (x fastest), with the grid point positions.
inline void SampleMetaballScenarioField(const MetaballScenario& s, std::vector<engine::Vec3>& positions,
                                        std::vector<float>& power) {
  int half[3], res[3];
  engine::Vec3 origin;
  for (int a = 0; a < 3; ++a) {
    // Grid point half[a] falls on the box centre, and the extra cell keeps the shorter upper side
    // from ending inside the box. With centre 1.25, extent 1.25 and cell 0.5, half is 4 and res 8,
    // so the points run from -0.75 to 2.75.
    half[a] = static_cast<int>(std::ceil(s.box.extents[a] / s.cellSize)) + 1;
    res[a] = 2 * half[a];
    origin[a] = s.box.center[a] - static_cast<float>(half[a]) * s.cellSize;
  }
  const size_t n = static_cast<size_t>(res[0]) * res[1] * res[2];
  positions.resize(n);
  power.assign(n, 0.f);
  for (int z = 0; z < res[2]; ++z)
    for (int y = 0; y < res[1]; ++y)
      for (int x = 0; x < res[0]; ++x)
        positions[x + res[0] * (y + static_cast<size_t>(res[1]) * z)] =
            engine::Vec3(static_cast<float>(x) * s.cellSize + origin.x, static_cast<float>(y) * s.cellSize + origin.y,
                         static_cast<float>(z) * s.cellSize + origin.z);
  for (const MetaballPointInfo& b : s.balls) {
    int lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
      // Only the points around the ball are visited: the range is rounded outwards, then clamped
      // to the grid. On the grid above, a ball at 2 with radius 0.5 covers indices 4 to 7.
      lo[a] =
          std::max(0, half[a] + static_cast<int>(std::floor((b.center[a] - s.box.center[a] - b.radius) / s.cellSize)));
      hi[a] = std::min(res[a] - 1,
                       half[a] + static_cast<int>(std::ceil((b.center[a] - s.box.center[a] + b.radius) / s.cellSize)));
    }
    for (int z = lo[2]; z <= hi[2]; ++z)
      for (int y = lo[1]; y <= hi[1]; ++y)
        for (int x = lo[0]; x <= hi[0]; ++x) {
          const size_t i = x + res[0] * (y + static_cast<size_t>(res[1]) * z);
          // Contributions add up where balls overlap, and the sum is not clamped.
          power[i] += MetaballBuilder::CalcPower(positions[i] - b.center, b.radius, b.density);
        }
  }
}
