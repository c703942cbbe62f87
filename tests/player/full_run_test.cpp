// A whole level in a headless scene: a test road with obstacles, a pickup, mode-switch markers,
// a gate and the finish, run from Initialize to the end with the blob steered only by pointer
// events on the drag pad.
#include <gtest/gtest.h>

#include <algorithm>

#include "level/level_templates.h"
#include "tests/player/player_scene.h"

using namespace player_test;

namespace {

// Moves one finger on the drag pad toward the steering the road asks for.
struct Pilot {
  PlayerScene& s;
  Vec2 finger{270.f, 300.f};
  bool down = false;
  bool reshaped = false;

  // Target sideways offset (positive = left) for the blob's distance along the road.
  static float TargetOffset(float z) {
    if (z < 5.f) return 0.f;
    if (z < 20.f) return 1.5f;   // obstacle on the right at 15
    if (z < 36.f) return -1.5f;  // pickup on the right at 24, obstacle on the left at 30
    if (z < 75.f) return 0.f;    // jelly mode from 40 to 70
    if (z < 90.f) return 1.5f;   // obstacle on the right at 85
    return 0.f;                  // the low obstacle at 95 takes the left piece
  }

  void Touch() {
    s.run.PointerDown(finger);
    s.run.Drag(finger);  // the drag's reference
    down = true;
  }

  void Step() {
    Player& p = *s.player;
    const float z = s.blob->transform().Position().z;
    const float width = static_cast<float>(s.scene.screen.width);
    const float height = static_cast<float>(s.scene.screen.height);
    if (p.IsMoveHorizontal()) {
      const float err = TargetOffset(z) - p.HorizontalOffset();
      if (std::abs(err) > 0.01f) {
        const float dx = std::clamp(-err * p.ScreenView().x * width / p.horizontalKof, -30.f, 30.f);
        finger.x += dx;
        s.run.Drag(finger);
      }
    } else if (z > 45.f && !reshaped) {
      reshaped = true;
      // In jelly mode: one upward drag that makes the blob taller, then let go and touch again.
      finger.y += 0.5f * -p.ScreenView().y * height / p.verticalKof;
      s.run.Drag(finger);
    } else if (z > 48.f && z < 60.f && down) {
      s.run.PointerUp(finger);
      down = false;
    } else if (z > 60.f && !down) {
      Touch();
    }
  }
};

}  // namespace

TEST(FullRun, ALevelFromInitializeToTheFinishSteeredByPointerEventsOnly) {
  PlayerScene s;
  // The road and its objects (world x: +x is the blob's right).
  s.Box({1.6f, 1.f, 15.f}, {1.2f, 2.f, 0.5f});  // right
  Jelly* pickup = s.Pickup({1.5f, 0.5f, 24.f}, 0.1f);
  s.Box({-1.6f, 1.f, 30.f}, {1.2f, 2.f, 0.5f});  // left
  s.TriggerAt(40.f, "ReSkin");
  EnemyFrame* gate = s.scene.Clone(level_test::Gate(), s.road);
  gate->transform().SetPosition({0.f, 0.f, 55.f});
  gate->SetValues(0.4f, 1.f, 1.5f);
  auto* entry = gate->gameObject().AddComponent<engine::BoxCollider>();
  entry->isTrigger = true;
  entry->size = {8.f, 4.f, 0.2f};
  entry->center = {0.f, 1.f, 0.f};
  engine::GameObject& exit = gate->transform().Find("exit")->gameObject();
  exit.transform().SetLocalPosition({0.f, 1.f, 3.f});
  auto* exitBox = exit.AddComponent<engine::BoxCollider>();
  exitBox->isTrigger = true;
  exitBox->size = {8.f, 4.f, 0.2f};
  s.TriggerAt(70.f, "ReSkin");
  s.Box({1.6f, 1.f, 85.f}, {1.2f, 2.f, 0.5f});      // right
  s.Box({-1.4f, 0.45f, 95.f}, {0.6f, 0.9f, 0.5f});  // low, left of the middle
  s.TriggerAt(105.f, "Finish");

  // The gate follows the blob's reports as the level's bookkeeping forwards them.
  s.player->onVolume.Add([gate](float v) { gate->SetVolume(v); });
  s.player->onValueFrame.Add([gate](float v, float r) {
    if (gate->isActive) gate->SetCubeValues(v, r);
  });
  bool gateEffect = false;
  float maxRatio = 1.f;

  s.Initialize(StraightRoad(130.f));
  Pilot pilot{s};
  pilot.Touch();  // the first touch starts the run
  int frames = 0;
  while (s.endLevel.empty() && frames++ < 3000) {
    pilot.Step();
    s.run.Frame();
    gateEffect = gateEffect || gate->IsAnimEffect();
    maxRatio = std::max(maxRatio, s.player->Ratio());
  }

  ASSERT_EQ(s.endLevel, std::vector<bool>{true});
  EXPECT_FALSE(s.player->isMove);
  EXPECT_GT(s.blob->transform().Position().z, 104.f);
  // The pickup was taken at volume 1 (only volume), the low obstacle cost one piece.
  ASSERT_EQ(s.removed, std::vector<Jelly*>{pickup});
  EXPECT_EQ(s.onDeadCount, 1);
  EXPECT_NEAR(s.player->Volume(), 1.1f - 0.1f * 1.1f, 1e-5f);
  EXPECT_EQ(s.player->gameJelly.size(), 3u);  // below 1: not refilled
  // Both mode switches and the gate happened: into jelly mode, entry, exit.
  EXPECT_EQ(s.activeFrame, (std::vector<bool>{true, false, true}));
  EXPECT_EQ(s.player->skinId, 0);
  EXPECT_GT(maxRatio, 1.3f);  // the vertical drag reshaped the blob
  EXPECT_FALSE(gate->isActive);
  EXPECT_TRUE(gateEffect);
  EXPECT_GE(s.progress->fillAmount, 105.f / 120.f - 0.01f);
}
