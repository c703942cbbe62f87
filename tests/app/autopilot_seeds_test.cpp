// The assembled game played by the autopilot over many seeded levels, with the blob's pieces
// and slots checked at every frame: a shared slot, a piece left in the other mode's set or a
// refused surface build shows up here as the frame and the seed it happened in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

#include "app/scene/autopilot.h"
#include "app/scene/game_scene.h"
#include "engine/core/headless.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "game/game_logic.h"
#include "level/generate_level.h"
#include "player/player.h"
#include "support/temp_dir.h"

namespace {

// Empty while every live piece holds a slot of its own (and the slot names it back), no more
// pieces are on the blob than its active set has slots, and, outside a mode switch, every
// piece is in the active set; otherwise what is wrong.
std::string SlotFault(const Player& p) {
  const std::vector<Slot*>& set = p.GameSlots();
  std::map<const Slot*, int> holders;
  size_t live = 0;
  for (const auto& ref : p.gameJelly) {
    const Jelly* j = ref.Get();
    if (!j || !j->isLive) continue;
    ++live;
    const Slot* slot = j->slotFollow.Get();
    if (!slot) return "a piece of the blob without a slot";
    if (++holders[slot] > 1) return "two pieces share " + slot->gameObject().name;
    if (slot->jelly != j) return slot->gameObject().name + " names another piece";
    if (!p.IsReSkinning() && std::find(set.begin(), set.end(), slot) == set.end())
      return "a piece sits in " + slot->gameObject().name + ", outside the active set";
  }
  if (live > set.size()) return std::to_string(live) + " pieces on " + std::to_string(set.size()) + " slots";
  return "";
}

struct SeedResult {
  std::string fault;  // empty when nothing went wrong
  bool ended = false;
};

// Plays the first level of `seed` to its end (or 90 s of game time).
SeedResult PlaySeed(int seed, const std::string& dataDir) {
  engine::DataFolder::Set(dataDir);
  engine::Random::Seed(static_cast<uint64_t>(seed));
  engine::LogCapture log;
  SeedResult result;
  {
    engine::Scene scene;
    scene.screen.width = 540;
    scene.screen.height = 960;
    scene.screen.SetResolution(540, 960);
    GameScene game = BuildGameScene(scene, Tuning{});
    scene.CreateObject("Autopilot")->AddComponent<Autopilot>()->game = &game;
    bool ended = false;
    game.player->onEndLevel.Add([&](bool) { ended = true; });
    engine::HeadlessRunner run(scene, 1.f / 60.f);
    for (int frame = 0; frame < 90 * 60 && !ended; ++frame) {
      run.Frame();
      std::string fault = SlotFault(*game.player);
      if (fault.empty() && log.Contains("MetaballError")) fault = "the surface build was refused";
      if (!fault.empty()) {
        result.fault = fault + " at " + std::to_string(scene.time.time) + " s";
        break;
      }
    }
    result.ended = ended;
  }
  engine::Services::Get().Reset();
  return result;
}

}  // namespace

TEST(AutopilotSeeds, PiecesKeepTheirOwnSlotsAndTheSurfaceIsAlwaysBuilt) {
  // JELLYRUN_PROBE_SEEDS=N sets the sweep to seeds 1..N.
  int seeds = 40;
  if (const char* env = std::getenv("JELLYRUN_PROBE_SEEDS")) seeds = std::max(1, std::atoi(env));
  TempDir dir;
  int ended = 0;
  for (int seed = 1; seed <= seeds; ++seed) {
    const SeedResult r = PlaySeed(seed, dir.Path());
    EXPECT_EQ(r.fault, "") << "seed " << seed;
    ended += r.ended ? 1 : 0;
  }
  EXPECT_EQ(ended, seeds) << "every level ends, by the finish or by losing the last piece";
}

TEST(AutopilotSeeds, AtTheFinishTheArchsCrossbarIsAboveTheView) {
  // The blob stops under the arch with the camera behind it; the crossbar must not lie across
  // the HUD in the result screen.
  TempDir dir;
  for (int seed = 1; seed <= 5; ++seed) {
    engine::DataFolder::Set(dir.Path());
    engine::Random::Seed(static_cast<uint64_t>(seed));
    {
      engine::Scene scene;
      scene.screen.width = 540;
      scene.screen.height = 960;
      scene.screen.SetResolution(540, 960);
      GameScene game = BuildGameScene(scene, Tuning{});
      scene.CreateObject("Autopilot")->AddComponent<Autopilot>()->game = &game;
      int won = 0;
      game.player->onEndLevel.Add([&](bool success) { won += success ? 1 : -1000; });
      engine::HeadlessRunner run(scene, 1.f / 60.f);
      ASSERT_TRUE(run.RunUntil([&] { return won != 0; }, 90 * 60)) << "seed " << seed;
      ASSERT_EQ(won, 1) << "seed " << seed;
      run.Frames(60);  // the camera settles while the result shows
      const engine::Camera* camera = engine::Camera::Main(scene);
      ASSERT_NE(camera, nullptr);
      const RoadSegment* last = game.generateLevel->GameRoadSegments().back().Get();
      ASSERT_NE(last, nullptr);
      const engine::Transform* bar = last->transform().GetChild(0)->Find("ArchTop");
      ASSERT_NE(bar, nullptr) << "the last piece is the finish";
      const engine::Bounds b = bar->gameObject().GetComponent<engine::MeshFilter>()->mesh->bounds;
      for (int corner = 0; corner < 8; ++corner) {
        const engine::Vec3 local =
            b.center +
            engine::Vec3{corner & 1 ? 1.f : -1.f, corner & 2 ? 1.f : -1.f, corner & 4 ? 1.f : -1.f} * b.extents;
        const engine::Vec3 pixel = camera->WorldToScreenPoint(bar->TransformPoint(local));
        EXPECT_TRUE(pixel.z <= 0.f || pixel.y > 960.f)
            << "seed " << seed << ": a corner of the crossbar shows at pixel row " << pixel.y << " (of 960)";
      }
    }
    engine::Services::Get().Reset();
  }
}
