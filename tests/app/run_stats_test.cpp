// The soak figures: meshes alive follow every copy, move and destruction, and a stats line
// carries the figures, with the GPU buffers absent when nothing renders.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/scene/run_stats.h"
#include "engine/core/scene.h"
#include "engine/geometry/mesh.h"

TEST(RunStats, MeshesAliveAndTheStatsLine) {
  const size_t before = engine::Mesh::LiveCount();
  {
    engine::Mesh a;
    engine::Mesh b = a;             // copy
    engine::Mesh c = std::move(b);  // move: the moved-from mesh is still alive
    std::vector<engine::Mesh> many(10);
    auto shared = std::make_shared<engine::Mesh>(c);
    EXPECT_EQ(engine::Mesh::LiveCount(), before + 14);
    a = c;  // assignment neither makes nor ends one
    EXPECT_EQ(engine::Mesh::LiveCount(), before + 14);
  }
  EXPECT_EQ(engine::Mesh::LiveCount(), before);

  engine::Scene scene;
  auto* stats = scene.CreateObject("RunStats")->AddComponent<RunStats>();
  stats->levelsEnded = [] { return 3; };
  const nlohmann::json line = nlohmann::json::parse(stats->Line());
  EXPECT_EQ(line["levels"], 3);
  EXPECT_GT(line["rssKiB"].get<long>(), 0);
  EXPECT_EQ(line["liveMeshes"].get<size_t>(), engine::Mesh::LiveCount());
  EXPECT_TRUE(line["gpuBuffers"].is_null());
}
