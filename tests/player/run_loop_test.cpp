// The run along the track: Initialize, StartMove, the Move task, the camera rig.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/error.h"
#include "player/camera_control.h"
#include "tests/player/player_scene.h"

using namespace player_test;

TEST(PlayerRun, InitializePlacesTheBlobAndFillsTheBlobSlots) {
  PlayerScene s;
  auto points = StraightRoad(100.f);
  points.back().y = 3.f;  // the fog band follows the track's last point
  s.player->Initialize(points);
  Player& p = *s.player;

  EXPECT_EQ(s.blob->transform().Position(), Vec3(0.f));
  EXPECT_NEAR(glm::dot(s.blob->transform().Forward(), Vec3(0, 0, 1)), 1.f, 1e-5f);
  EXPECT_NEAR(glm::dot(s.rig->Forward(), glm::normalize(p.followCamera.position - p.followPoint.position)), 1.f, 1e-5f);
  EXPECT_FLOAT_EQ(p.followCamera.distance, 8.f);
  EXPECT_FLOAT_EQ(p.playerMat->GetFloat("_FogMinHeight"), 3.f - 12.5f);
  EXPECT_FLOAT_EQ(p.playerMat->GetFloat("_FogMaxHeight"), 3.f - 7.5f);
  EXPECT_TRUE(s.tutorialBlob->GetBool("isActive"));
  EXPECT_EQ(s.cameraAnim->GetInteger("PosId"), 0);
  EXPECT_EQ(p.Volume(), 1.f);
  ASSERT_EQ(s.volumes.size(), 1u);
  EXPECT_EQ(s.volumes[0], 1.f);
  // The lane as seen by the camera behind the blob: a positive fraction of the width, and 3
  // units of height as a negative fraction of the screen height.
  EXPECT_GT(p.ScreenView().x, 0.f);
  EXPECT_LT(p.ScreenView().x, 1.f);
  EXPECT_LT(p.ScreenView().y, 0.f);

  // The refill waits 0.25 s and then, before the run, fills every slot in one step.
  s.run.Frames(12);  // 0.24 s
  EXPECT_TRUE(p.gameJelly.empty());
  s.run.Frames(2);
  ASSERT_EQ(p.gameJelly.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.gameJelly[i]->slotFollow.Get(), s.blobSlots[i]) << i;
    EXPECT_EQ(s.blobSlots[i]->jelly.Get(), p.gameJelly[i]) << i;
    EXPECT_TRUE(s.playerAnim->GetBool(s.blobSlots[i]->animBoolName)) << i;
  }
  // The flight ends seated: a child of the slot at local zero.
  s.run.Frames(10);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(p.gameJelly[i]->transform().Parent(), s.blobSlots[i]->slotT);
    EXPECT_LT(glm::length(p.gameJelly[i]->transform().LocalPosition()), 1e-5f);
  }
}

TEST(PlayerRun, InitializeAgainReplacesThePiecesAndKeepsTheRatio) {
  PlayerScene s;
  s.Initialize(StraightRoad(100.f));
  std::vector<engine::Ref<Jelly>> old(s.player->gameJelly.begin(), s.player->gameJelly.end());
  s.player->SetRatio(1.7f);
  s.Initialize(StraightRoad(50.f));
  for (auto& r : old) EXPECT_FALSE(r);
  EXPECT_EQ(s.player->gameJelly.size(), 4u);
  EXPECT_FLOAT_EQ(s.player->Ratio(), 1.7f);
  EXPECT_FLOAT_EQ(s.player->interpolation->Length(), 50.f);
}

TEST(PlayerRun, EmptyTrackIsRefusedAndChangesNothing) {
  PlayerScene s;
  s.Initialize(StraightRoad(100.f));
  const auto pieces = s.player->gameJelly;
  EXPECT_THROW(s.player->Initialize({}), engine::Error);
  EXPECT_EQ(s.player->gameJelly, pieces);
  EXPECT_FLOAT_EQ(s.player->interpolation->Length(), 100.f);
  s.run.Frames(2);
  for (const auto& j : pieces) EXPECT_TRUE(j && !j->gameObject().IsDestroyed());
}

TEST(PlayerRun, SecondStartMoveStartsNoSecondTask) {
  PlayerScene s;
  s.Initialize(StraightRoad(200.f));
  s.player->StartMove();
  EXPECT_TRUE(s.player->isMove);
  EXPECT_TRUE(s.playerAnim->GetBool("isRun"));
  EXPECT_FALSE(s.tutorialBlob->GetBool("isActive"));
  s.tutorialBlob->SetBool("isActive", true);
  s.player->StartMove();
  EXPECT_FALSE(s.tutorialBlob->GetBool("isActive"));  // the hint is cleared again
  const float d0 = s.player->followPoint.distance;
  s.run.Frames(50);  // 1 s at 10 units per second
  EXPECT_NEAR(s.player->followPoint.distance - d0, 10.f, 1e-3f);
}

TEST(PlayerRun, StoppingEndsTheTaskAtItsNextStep) {
  PlayerScene s;
  s.Initialize(StraightRoad(200.f));
  s.Start();
  s.run.Frames(5);
  s.player->isMove = false;
  const float d = s.player->followPoint.distance;
  s.run.Frames(5);
  EXPECT_EQ(s.player->followPoint.distance, d);
  EXPECT_FALSE(s.playerAnim->GetBool("isRun"));
  EXPECT_FALSE(s.player->isMove);
}

// A straight road whose backward direction has the given exact y.
static std::vector<Vec3> Slope(float drop, float run, int n = 12) {
  std::vector<Vec3> pts;
  for (int k = 0; k < n; ++k) pts.push_back({0.f, drop * static_cast<float>(n - k), run * static_cast<float>(k)});
  return pts;
}

TEST(PlayerRun, DescendingStretchesAreRunAtDoubleSpeed) {
  struct Case {
    const char* name;
    std::vector<Vec3> points;
    float factor;
  };
  const Case cases[] = {
      {"flat", StraightRoad(200.f), 1.f},
      {"descending", Slope(2.f, 10.f), 2.f},
      {"y exactly 0.1", Slope(1.f, 9.94987488f), 1.f},
      {"ascending", Slope(-2.f, 10.f), 1.f},
  };
  for (const Case& c : cases) {
    PlayerScene s;
    s.Initialize(c.points);
    if (std::string(c.name) == "y exactly 0.1") {
      ASSERT_EQ(s.player->followPoint.direction.y, 0.1f);
    }
    s.Start();
    const float d0 = s.player->followPoint.distance;
    s.run.Frames(25);  // 0.5 s at 10 units per second
    EXPECT_NEAR(s.player->followPoint.distance - d0, 5.f * c.factor, 1e-3f) << c.name;
  }
}

TEST(PlayerRun, LookAheadShrinksToTheStopPointNearTheEndAndGrowsBackByTheOverrun) {
  PlayerScene s;
  s.Initialize(StraightRoad(60.f));  // stop point L - 10 = 50; look-ahead 8
  s.Start();
  Player& p = *s.player;
  float minAhead = 100.f;
  bool sawGrowth = false;
  while (p.followPoint.distance < 60.f) {
    s.run.Frame();
    const float d = p.followPoint.distance;
    const float ahead = p.followCamera.distance - d;
    const float expected = d + 8.f <= 50.f ? 8.f : std::min(std::abs(50.f - d), 8.f);
    ASSERT_NEAR(ahead, expected, 1e-3f) << "at distance " << d;
    minAhead = std::min(minAhead, ahead);
    if (d > 50.f && ahead > 0.5f) sawGrowth = true;
  }
  EXPECT_LT(minAhead, 0.25f);
  EXPECT_TRUE(sawGrowth);
}

TEST(PlayerRun, BlobFollowsTheOffsetAlongTheSideVectorAndTheRigLagsBehind) {
  PlayerScene s;
  s.Initialize(StraightRoad(200.f));
  s.Start();
  Player& p = *s.player;
  // Drag half the lane's screen width to the left: the target offset rises by horizontalKof / 2.
  p.SetInput({0.f, 0.f});
  p.SetInput({-0.5f * p.ScreenView().x, 0.f});
  EXPECT_NEAR(p.HorizontalOffset(), 1.5f, 1e-5f);
  s.run.Frames(3);
  const float blobX = s.blob->transform().Position().x;
  EXPECT_LT(blobX, 0.f);                  // positive offsets lie to the left (-x)
  EXPECT_GT(s.rig->Position().x, blobX);  // the rig lags behind
  EXPECT_NEAR(blobX, -p.CurrentHorizontalOffset(), 1e-5f);
  s.run.Frames(200);
  EXPECT_NEAR(s.blob->transform().Position().x, -1.5f, 1e-3f);
  EXPECT_NEAR(s.rig->Position().x, -1.5f, 1e-2f);
  EXPECT_NEAR(s.blob->transform().Position().z, p.followPoint.position.z, 1e-4f);
}

// A phone that draws a few frames a second: every easing (offset, yaw, camera) still moves
// toward its target and never past it, so nothing swings wider from frame to frame.
TEST(PlayerRun, SlowFramesEaseWithoutOvershooting) {
  PlayerScene s;
  s.Initialize(StraightRoad(400.f));
  s.Start();
  Player& p = *s.player;
  p.SetInput({0.f, 0.f});
  p.SetInput({-0.5f * p.ScreenView().x, 0.f});
  const float target = p.HorizontalOffset();
  ASSERT_GT(target, 0.f);
  engine::HeadlessRunner slow{s.scene, 1.f / 3.f};  // the longest frame the engine passes on
  float previous = p.CurrentHorizontalOffset();
  for (int i = 0; i < 12 && p.isMove; ++i) {
    slow.Frame();
    const float now = p.CurrentHorizontalOffset();
    EXPECT_GE(now, previous - 1e-6f);
    EXPECT_LE(now, target + 1e-5f);
    EXPECT_LE(std::abs(p.CurrentRotate()), p.maxRotare + 1e-4f);
    EXPECT_LE(std::abs(s.rig->Position().x), target + 1e-4f);
    previous = now;
  }
  EXPECT_NEAR(p.CurrentHorizontalOffset(), target, 1e-4f);
}

TEST(PlayerRun, YawDecaysWhileTheFingerStaysDown) {
  PlayerScene s;
  s.Initialize(StraightRoad(200.f));
  s.Start();
  Player& p = *s.player;
  p.SetInput({0.f, 0.f});
  p.SetInput({0.1f * p.ScreenView().x, 0.f});  // to the right: yaw turns right (negative)
  const float yaw0 = p.CurrentRotate();
  EXPECT_LT(yaw0, 0.f);
  s.run.Frame();
  // The blob faces the track direction turned by the yaw.
  const Vec3 f = s.blob->transform().Forward();
  EXPECT_NEAR(std::atan2(f.x, f.z) * engine::kRad2Deg, -p.CurrentRotate(), 1e-3f);
  EXPECT_GT(f.x, 0.f);
  s.run.Frames(100);  // still down, not moving
  EXPECT_TRUE(p.IsDown());
  EXPECT_NEAR(p.CurrentRotate(), 0.f, 1e-3f * std::abs(yaw0));
}

TEST(CameraControlTest, FollowsPositionAndTurnsAtALimitedRate) {
  engine::Scene scene;
  engine::HeadlessRunner run(scene, 0.02f);
  auto* target = scene.CreateObject("target");
  auto* rig = scene.CreateObject("rig");
  auto* cc = scene.CreateObject("control")->AddComponent<CameraControl>();
  cc->cameraParentT = &rig->transform();
  cc->folowT = &target->transform();
  cc->speed = 45.f;
  target->transform().SetPosition({1.f, 2.f, 3.f});
  target->transform().SetEulerAngles({0.f, 90.f, 0.f});
  run.Frame();  // one physics step of 0.02 s: at most 0.9 degrees
  EXPECT_EQ(rig->transform().Position(), Vec3(1.f, 2.f, 3.f));
  EXPECT_NEAR(rig->transform().EulerAngles().y, 0.9f, 1e-3f);
  run.Frames(200);
  EXPECT_NEAR(rig->transform().EulerAngles().y, 90.f, 1e-3f);
}

TEST(PlayerRun, ProgressFillsToOneTenUnitsBeforeTheEnd) {
  PlayerScene s;
  s.progress->fillAmount = 0.7f;
  s.Initialize(StraightRoad(60.f));
  EXPECT_EQ(s.progress->fillAmount, 0.f);
  s.Start();
  Player& p = *s.player;
  s.run.RunUntil([&] { return p.followPoint.distance >= 25.f; });
  EXPECT_NEAR(s.progress->fillAmount, p.followPoint.distance / 50.f, 1e-6f);
  s.run.RunUntil([&] { return p.followPoint.distance >= 50.f; });
  const float atStop = s.progress->fillAmount;
  EXPECT_NEAR(atStop, 1.f, 0.2f / 50.f + 1e-6f);  // within one frame's travel of the stop point
  s.run.RunUntil([&] { return p.followPoint.distance >= 55.f; });
  EXPECT_GT(s.progress->fillAmount, 1.f);
}

TEST(PlayerRun, ProgressOnATrackOfTenUnitsOrLessIsFull) {
  for (float length : {10.f, 4.f, 0.f}) {
    PlayerScene s;
    s.Initialize(length > 0.f ? StraightRoad(length, length) : std::vector<Vec3>{Vec3(0.f)});
    s.Start();
    s.run.Frames(3);
    EXPECT_EQ(s.progress->fillAmount, 1.f) << length;
  }
}
