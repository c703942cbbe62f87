// Contacts from the physics world: pieces lost on obstacles, pickups, mode switches, gates and
// the finish. Every contact here comes from the physics step; no handler is called directly.
#include <gtest/gtest.h>

#include "level/level_templates.h"
#include "tests/player/player_scene.h"

using namespace player_test;
using engine::HapticPattern;

namespace {

// Obstacles that catch exactly one piece of the blob at volume v (slot positions scale with it).
engine::GameObject* LeftObstacle(PlayerScene& s, float z, float v) {
  return s.Box({-2.f * v, 0.45f * v, z}, {2.4f * v, 0.9f * v, 0.5f});
}
engine::GameObject* RightLowObstacle(PlayerScene& s, float z, float v) {
  return s.Box({2.f * v, 0.45f * v, z}, {2.4f * v, 0.9f * v, 0.5f});
}

// A running blob at the given volume (settled, so the slots have their final places).
struct Running : PlayerScene {
  explicit Running(float volume = 1.f, float length = 300.f) {
    Initialize(StraightRoad(length));
    if (volume != 1.f) {
      player->SetVolume(volume);
      run.Frames(150);
    }
    volumes.clear();
    haptics.clear();
    Start();
  }
};

// A gate with its entry trigger at z and its exit trigger, a child of the gate, 3 units on.
EnemyFrame* GateAt(PlayerScene& s, float z) {
  EnemyFrame* gate = s.scene.Clone(level_test::Gate(), s.road);
  gate->transform().SetPosition({0.f, 0.f, z});
  auto* entry = gate->gameObject().AddComponent<engine::BoxCollider>();
  entry->isTrigger = true;
  entry->size = {8.f, 4.f, 0.2f};
  entry->center = {0.f, 1.f, 0.f};
  engine::GameObject* exit = gate->transform().Find("exit") ? &gate->transform().Find("exit")->gameObject() : nullptr;
  exit->transform().SetLocalPosition({0.f, 1.f, 3.f});
  auto* box = exit->AddComponent<engine::BoxCollider>();
  box->isTrigger = true;
  box->size = {8.f, 4.f, 0.2f};
  s.scene.FlushCreation();
  return gate;
}

}  // namespace

TEST(PieceLoss, CostsItsShareScaledByTheVolumeAndRefillsOnlyAtOneOrAbove) {
  struct Case {
    float volume, after;
    bool refilled;
  };
  for (Case c : {Case{1.5f, 1.35f, true}, Case{1.f, 0.9f, false}}) {
    Running s(c.volume);
    Slot* left = s.blobSlots[2];
    engine::Ref<Jelly> lost = left->jelly.Get();
    LeftObstacle(s, 10.f, c.volume);
    s.RunToZ(11.5f);
    ASSERT_EQ(s.onDeadCount, 1) << c.volume;
    EXPECT_NEAR(s.player->Volume(), c.after, 1e-5f) << c.volume;
    ASSERT_TRUE(lost);
    EXPECT_FALSE(lost->isLive);
    EXPECT_EQ(lost->transform().Parent(), s.deadParent);
    EXPECT_TRUE(lost->jellyMr->enabled);
    EXPECT_EQ(lost->jelleRb->constraints, engine::RigidbodyConstraints::None);
    EXPECT_EQ(lost->slotFollow.Get(), left);  // kept after death
    EXPECT_EQ(s.Count(s.haptics, HapticPattern::Success), 1);
    s.run.Frames(30);
    EXPECT_EQ(left->isActive(), c.refilled) << c.volume;
    EXPECT_EQ(s.player->gameJelly.size(), c.refilled ? 4u : 3u);
    EXPECT_EQ(s.playerAnim->GetBool("isLeft"), c.refilled);
    s.run.Frames(30);  // 1 s after its death the lost piece is gone
    EXPECT_FALSE(lost);
    EXPECT_TRUE(s.player->isMove);
  }
}

TEST(PieceLoss, ChildSlotsAreLostFirst) {
  Running s(1.5f);
  Jelly* parent = s.blobSlots[1]->jelly.Get();
  Jelly* child = s.blobSlots[3]->jelly.Get();
  child->volume = 0.2f;
  RightLowObstacle(s, 10.f, 1.5f);
  s.RunToZ(11.5f);
  EXPECT_EQ(s.onDeadCount, 1);  // only the piece that hit fired; its child went with it
  EXPECT_FALSE(parent->isLive);
  EXPECT_FALSE(child->isLive);
  // child first: 1.5 - 0.2 * 1.5 = 1.2, then 1.2 - 0.1 * 1.2 = 1.08
  ASSERT_GE(s.volumes.size(), 2u);
  EXPECT_NEAR(s.volumes[0], 1.2f, 1e-5f);
  EXPECT_NEAR(s.volumes[1], 1.08f, 1e-5f);
  EXPECT_NEAR(s.player->Volume(), 1.08f, 1e-5f);
}

TEST(PieceLoss, DeadPieceIgnoresFurtherObstacles) {
  Running s(1.f);
  engine::Ref<Jelly> lost = s.blobSlots[2]->jelly.Get();
  LeftObstacle(s, 10.f, 1.f);
  engine::GameObject* floor = s.Box({0.f, -3.f, 10.f}, {20.f, 1.f, 20.f});
  s.RunToZ(11.5f);
  ASSERT_EQ(s.onDeadCount, 1);
  bool touchedFloor = false;
  auto& world = engine::PhysicsWorld::Of(s.scene);
  for (int i = 0; i < 45 && lost; ++i) {
    s.run.Frame();
    if (lost && world.AreTouching(*lost->gameObject().GetComponent<engine::Collider>(),
                                  *floor->GetComponent<engine::Collider>()))
      touchedFloor = true;
  }
  EXPECT_TRUE(touchedFloor);
  EXPECT_EQ(s.onDeadCount, 1);
}

TEST(PieceLoss, LastPieceLostEndsTheRunOnceWithFailure) {
  Running s(1.f);
  s.Box({0.f, 1.f, 10.f}, {10.f, 4.f, 0.5f});  // a wall across the lane
  s.RunToZ(12.f);
  EXPECT_FALSE(s.player->isMove);
  EXPECT_TRUE(s.player->gameJelly.empty());
  ASSERT_EQ(s.endLevel.size(), 1u);
  EXPECT_FALSE(s.endLevel[0]);
  const float d = s.player->followPoint.distance;
  s.run.Frames(60);
  EXPECT_EQ(s.player->followPoint.distance, d);
  EXPECT_FALSE(s.playerAnim->GetBool("isRun"));
  EXPECT_EQ(s.endLevel.size(), 1u);
  for (Slot* slot : s.blobSlots) EXPECT_FALSE(slot->isActive());
}

TEST(Pickups, AttachedPiecesIgnoreTheBlobsTrigger) {
  Running s(1.f);
  s.run.Frames(30);
  auto& world = engine::PhysicsWorld::Of(s.scene);
  Jelly* centre = s.blobSlots[0]->jelly.Get();
  EXPECT_TRUE(world.AreTouching(*s.blob->GetComponent<engine::Collider>(),
                                *centre->gameObject().GetComponent<engine::Collider>()));
  EXPECT_EQ(s.onCreateCount, 0);
  EXPECT_TRUE(s.removed.empty());
}

TEST(Pickups, BelowOneAPickupJoinsTheFirstEmptySlot) {
  Running s(1.f);
  LeftObstacle(s, 10.f, 1.f);
  Jelly* pickup = s.Pickup({0.f, 0.5f, 30.f}, 0.2f);
  s.RunToZ(20.f);
  ASSERT_NEAR(s.player->Volume(), 0.9f, 1e-6f);
  ASSERT_FALSE(s.blobSlots[2]->isActive());
  s.haptics.clear();
  s.RunToZ(31.f);
  ASSERT_EQ(s.removed.size(), 1u);
  EXPECT_EQ(s.removed[0], pickup);
  EXPECT_EQ(s.Count(s.haptics, HapticPattern::Light), 1);
  EXPECT_FALSE(pickup->jellyMr->enabled);
  EXPECT_EQ(pickup->slotFollow.Get(), s.blobSlots[2]);
  EXPECT_EQ(s.player->gameJelly.back(), pickup);
  EXPECT_NEAR(s.player->Volume(), 1.1f, 1e-5f);
  s.run.Frames(20);
  EXPECT_EQ(pickup->transform().Parent(), s.blobSlots[2]->slotT);
  EXPECT_TRUE(s.playerAnim->GetBool("isLeft"));
  s.run.Frames(20);
  EXPECT_EQ(s.onCreateCount, 1);  // seated, it no longer reacts to the blob
}

TEST(Pickups, APickupCaughtWhileTheBlobIsStretchedTakesTheBlobsShapeWhenSeated) {
  // Seated, a caught pickup is one of the blob's pieces: its box follows every later change of
  // the blob's shape instead of keeping the size it had lying on the road.
  Running s(1.f);
  LeftObstacle(s, 10.f, 1.f);
  Jelly* pickup = s.Pickup({0.f, 0.5f, 30.f}, 0.2f);
  s.RunToZ(20.f);
  s.player->SetRatio(1.6f);
  s.RunToZ(31.f);
  s.run.Frames(20);
  ASSERT_EQ(pickup->transform().Parent(), s.blobSlots[2]->slotT);
  s.player->SetRatio(0.8f);
  const Vec3 blob = s.blob->transform().LossyScale();
  const Vec3 piece = pickup->transform().LossyScale();
  EXPECT_NEAR(piece.x, blob.x, 1e-5f);
  EXPECT_NEAR(piece.y, blob.y, 1e-5f);
  EXPECT_NEAR(piece.z, blob.z, 1e-5f);
}

TEST(Pickups, AtOneOrAboveAPickupOnlyAddsVolume) {
  Running s(1.1f);
  engine::Ref<Jelly> pickup = s.Pickup({0.f, 0.5f, 10.f}, 0.2f);
  s.RunToZ(11.f);
  s.run.Frame();
  EXPECT_FALSE(pickup);
  EXPECT_EQ(s.removed.size(), 1u);
  EXPECT_NEAR(s.player->Volume(), 1.3f, 1e-5f);
  EXPECT_EQ(s.player->gameJelly.size(), 4u);
}

TEST(Finish, EndsTheRunOnceWithSuccess) {
  Running s(1.f);
  s.TriggerAt(20.f, "Finish");
  s.RunToZ(25.f);
  EXPECT_FALSE(s.player->isMove);
  ASSERT_EQ(s.endLevel, std::vector<bool>{true});
  s.run.Frames(5);
  // Contacts after the end: a second finish does nothing; a pickup is hidden and reported only.
  const Vec3 at = s.blob->transform().Position();
  s.TriggerAt(at.z, "Finish");
  Jelly* pickup = s.Pickup(at + Vec3{0.f, 0.5f, 0.f}, 0.2f);
  s.run.Frames(3);
  EXPECT_EQ(s.endLevel.size(), 1u);
  ASSERT_EQ(s.removed.size(), 1u);
  EXPECT_EQ(s.removed[0], pickup);
  EXPECT_FALSE(pickup->jellyMr->enabled);
  EXPECT_EQ(s.player->gameJelly.size(), 4u);
  EXPECT_EQ(s.player->Volume(), 1.f);
}

TEST(ModeSwitch, JellyModeShowsTheHintOncePerLevelAndCentresTheBlob) {
  Running s(1.f, 400.f);
  Player& p = *s.player;
  s.TriggerAt(10.f, "ReSkin");
  s.TriggerAt(30.f, "ReSkin");
  s.TriggerAt(50.f, "ReSkin");
  // Steer to the left before the first marker.
  p.SetInput({0.f, 0.f});
  p.SetInput({-0.3f * p.ScreenView().x, 0.f});
  p.OnUp();
  ASSERT_GT(p.HorizontalOffset(), 0.f);
  p.SetRatio(1.4f);
  ASSERT_TRUE(s.run.RunUntil([&] { return p.skinId == 1; }, 200));  // the marker's contact
  EXPECT_EQ(p.skinId, 1);
  EXPECT_FALSE(p.IsMoveHorizontal());
  EXPECT_EQ(&p.GameSlots(), &p.jellySlots);
  EXPECT_EQ(s.cameraAnim->GetInteger("PosId"), 1);
  EXPECT_TRUE(s.tutorialJelly->GetBool("isActive"));
  EXPECT_EQ(p.HorizontalOffset(), 0.f);
  ASSERT_EQ(s.activeFrame, std::vector<bool>{true});
  ASSERT_EQ(s.valueFrame.size(), 1u);
  EXPECT_EQ(s.valueFrame[0].x, 1.f);
  // One piece per frame into the jelly set, then the ratio goes back to 1.
  EXPECT_EQ(p.gameJelly[0]->slotFollow.Get(), s.jellySlots[0]);
  EXPECT_EQ(p.gameJelly[1]->slotFollow.Get(), s.blobSlots[1]);
  EXPECT_EQ(p.gameJelly[3]->slotFollow.Get(), s.blobSlots[3]);
  EXPECT_GT(p.Ratio(), 1.3f);  // easing back, not yet reset
  s.run.Frames(4);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.gameJelly[i]->slotFollow.Get(), s.jellySlots[i]);
  EXPECT_EQ(p.Ratio(), 1.f);

  s.tutorialJelly->SetBool("isActive", false);  // as the first gate does
  s.RunToZ(31.f);
  EXPECT_EQ(p.skinId, 0);
  EXPECT_TRUE(p.IsMoveHorizontal());
  EXPECT_EQ(s.cameraAnim->GetInteger("PosId"), 0);
  EXPECT_EQ(p.HorizontalOffset(), 0.f);
  s.run.Frames(6);
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(p.gameJelly[i]->slotFollow.Get(), s.blobSlots[i]);
  s.RunToZ(51.f);
  EXPECT_EQ(p.skinId, 1);
  EXPECT_FALSE(s.tutorialJelly->GetBool("isActive"));  // not shown twice in a level

  // A new level shows it again.
  s.Initialize(StraightRoad(100.f));
  s.Start();
  EXPECT_FALSE(p.OneReskin());
  s.TriggerAt(10.f, "ReSkin");
  s.RunToZ(11.f);
  EXPECT_TRUE(s.tutorialJelly->GetBool("isActive"));
}

TEST(ModeSwitch, JellyModeShapesTheBlobWithinHalfAndTwice) {
  Running s(1.f);
  Player& p = *s.player;
  s.TriggerAt(5.f, "ReSkin");
  s.RunToZ(6.f);
  s.run.Frames(10);
  ASSERT_FALSE(p.IsMoveHorizontal());
  s.valueFrame.clear();
  // Upward drags (negative input y after the division) raise the ratio.
  const float up = -p.ScreenView().y;  // screen fraction of 3 height units, upward
  p.SetInput({0.f, 0.f});
  p.SetInput({0.f, 0.4f * up});
  EXPECT_NEAR(p.Ratio(), 1.4f, 1e-5f);
  p.SetInput({0.f, 5.f * up});  // would reach 6: stops at exactly 2
  EXPECT_EQ(p.Ratio(), 2.f);
  EXPECT_NEAR(s.blob->transform().LocalScale().y, 2.f, 1e-6f);
  p.SetInput({0.f, 5.f * up});   // no change: still reported
  p.SetInput({0.f, -5.f * up});  // would reach -8: stops at exactly 0.5
  EXPECT_EQ(p.Ratio(), 0.5f);
  EXPECT_NEAR(s.blob->transform().LocalScale().x, 2.f, 1e-6f);
  ASSERT_EQ(s.valueFrame.size(), 5u);
  EXPECT_EQ(s.valueFrame[0], Vec2(1.f, 1.f));  // the first input of the drag
  EXPECT_EQ(s.valueFrame[2].y, 2.f);
  EXPECT_EQ(s.valueFrame[3].y, 2.f);
  EXPECT_EQ(s.valueFrame[4].y, 0.5f);
  EXPECT_EQ(p.HorizontalOffset(), 0.f);  // jelly mode does not steer sideways
  // With the finger up, the ratio eases back to 1.
  p.OnUp();
  s.run.Frames(5);
  EXPECT_GT(p.Ratio(), 0.5f);
  EXPECT_LT(p.Ratio(), 1.f);
  s.run.Frames(300);
  EXPECT_NEAR(p.Ratio(), 1.f, 1e-3f);
}

TEST(ModeSwitch, BlobModeLeavesTheRatioAlone) {
  Running s(1.f);
  s.player->SetRatio(1.5f);
  s.run.Frames(50);
  EXPECT_EQ(s.player->Ratio(), 1.5f);
}

TEST(Gates, PassedWhenTheVolumeAtTheExitEqualsTheVolumeAtTheEntry) {
  enum class Inside { Nothing, Loss, LossAndGain };
  struct Case {
    const char* name;
    Inside inside;
    bool passed;
  };
  const Case cases[] = {
      {"no loss", Inside::Nothing, true},
      {"one loss", Inside::Loss, false},
      {"one loss and one gain back", Inside::LossAndGain, true},
  };
  for (const Case& c : cases) {
    Running s(1.f);
    EnemyFrame* gate = GateAt(s, 10.f);
    if (c.inside != Inside::Nothing) LeftObstacle(s, 11.f, 1.f);
    if (c.inside == Inside::LossAndGain) s.Pickup({0.f, 0.5f, 12.f}, 0.1f);
    s.RunToZ(10.5f);
    EXPECT_FALSE(gate->isActive) << c.name;
    EXPECT_EQ(s.player->VolumeBuf(), 1.f) << c.name;
    EXPECT_FALSE(s.tutorialJelly->GetBool("isActive"));
    ASSERT_EQ(s.activeFrame, std::vector<bool>{false}) << c.name;
    s.haptics.clear();
    s.RunToZ(14.f);
    EXPECT_EQ(s.activeFrame, (std::vector<bool>{false, true})) << c.name;
    ASSERT_FALSE(s.valueFrame.empty());
    if (c.inside == Inside::LossAndGain) {
      ASSERT_EQ(s.player->Volume(), 1.f) << "the gain brings the volume back exactly";
    }
    EXPECT_EQ(gate->IsAnimEffect(), c.passed) << c.name;
    EXPECT_EQ(s.Count(s.haptics, HapticPattern::Failure), c.passed ? 0 : 1) << c.name;
    EXPECT_TRUE(s.player->isMove) << "a failed gate does not end the run";
  }
}

TEST(PiecesWithoutSlot, AFreePieceOnAnObstacleDiesWithoutCostingTheBlob) {
  Running s(1.f);
  engine::Ref<Jelly> pickup = s.Pickup({3.f, 0.5f, 5.f}, 0.2f);
  s.Box({3.f, 0.5f, 5.f}, {0.5f, 0.5f, 0.5f});  // an obstacle right on it, away from the blob
  s.run.Frames(3);
  EXPECT_EQ(s.onDeadCount, 1);
  ASSERT_TRUE(pickup);
  EXPECT_FALSE(pickup->isLive);
  EXPECT_EQ(s.player->Volume(), 1.f);
  EXPECT_EQ(s.player->gameJelly.size(), 4u);
  for (Slot* slot : s.blobSlots) EXPECT_TRUE(slot->isActive());
  s.run.Frames(60);
  EXPECT_FALSE(pickup);
}

TEST(PiecesWithoutSlot, APickupWithNoFreeSlotAddsItsVolumeAndGoes) {
  // Below 1 with every slot filled: a piece joining without a slot would stay on the road while
  // the blob's surface reached out to it.
  Running s(0.95f);
  engine::Ref<Jelly> pickup = s.Pickup({0.f, 0.5f, 5.f}, 0.1f);
  s.RunToZ(6.f);
  s.run.Frame();
  EXPECT_EQ(s.removed.size(), 1u);
  EXPECT_FALSE(pickup);
  EXPECT_NEAR(s.player->Volume(), 1.05f, 1e-5f);
  EXPECT_EQ(s.player->gameJelly.size(), 4u);
  for (const auto& j : s.player->gameJelly) EXPECT_TRUE(j && j->slotFollow);
}

TEST(PiecesWithoutSlot, ADeadPickupCannotBeCaught) {
  // The blob is below 1 with its left slot empty, so a caught pickup would join it.
  Running s(1.f);
  LeftObstacle(s, 10.f, 1.f);
  s.RunToZ(12.f);
  ASSERT_NEAR(s.player->Volume(), 0.9f, 1e-6f);
  const float z = s.blob->transform().Position().z;
  engine::Ref<Jelly> pickup = s.Pickup({4.f, 0.5f, z + 3.f}, 0.2f);
  s.Box({4.f, 0.5f, z + 3.f}, {0.5f, 0.5f, 0.5f});  // it dies on an obstacle away from the blob
  s.run.Frames(2);
  ASSERT_TRUE(pickup);
  ASSERT_FALSE(pickup->isLive);
  s.removed.clear();
  // The blob runs into the falling piece, and a handler calls AddJelly with it too.
  s.blob->transform().SetPosition(pickup->transform().Position());
  s.run.Frame();
  s.player->AddJelly(pickup.Get());
  EXPECT_TRUE(s.removed.empty());
  EXPECT_NEAR(s.player->Volume(), 0.9f, 1e-6f);
  EXPECT_EQ(s.player->gameJelly.size(), 3u);
  EXPECT_FALSE(s.blobSlots[2]->isActive());
  s.run.Frames(60);  // destroyed a second after its death; the blob holds nothing of it
  EXPECT_FALSE(pickup);
  for (const auto& j : s.player->gameJelly) EXPECT_TRUE(j);
}

TEST(PieceLoss, APieceLostDuringItsFlightIsNotSeated) {
  Running s(1.5f);
  LeftObstacle(s, 10.f, 1.5f);
  s.RunToZ(11.5f);
  ASSERT_EQ(s.onDeadCount, 1);
  for (const auto& j : s.player->gameJelly) j->timeAnim = 2.f;  // slow flights from now on
  // The refill's new piece for the left slot takes 0.25 s to appear.
  engine::Ref<Jelly> flyer;
  s.run.RunUntil([&] {
    flyer = s.blobSlots[2]->jelly.Get();
    return static_cast<bool>(flyer);
  });
  ASSERT_TRUE(flyer);
  flyer->timeAnim = 2.f;
  s.run.Frames(5);
  ASSERT_TRUE(flyer->IsAnimFollow());
  const float z = s.blob->transform().Position().z;
  s.Box({0.f, 1.f, z + 3.f}, {10.f, 5.f, 0.5f});  // a wall: every piece is lost, the flyer too
  s.RunToZ(z + 5.f);
  EXPECT_FALSE(flyer->isLive);
  s.run.Frames(30);
  ASSERT_TRUE(flyer);
  EXPECT_FALSE(flyer->IsAnimFollow());
  EXPECT_EQ(flyer->transform().Parent(), s.deadParent);
  EXPECT_EQ(s.endLevel, std::vector<bool>{false});
}

TEST(PieceLoss, TheLossEventNamesEveryPieceTheRunningBlobGaveUpAndNothingElse) {
  Running s(1.f);
  std::vector<Jelly*> lost;
  s.player->onLoseJelly.Add([&](Jelly* j) { lost.push_back(j); });
  // A free pickup dying on an obstacle is no loss of the blob's.
  s.Pickup({4.f, 0.5f, 5.f}, 0.2f);
  s.Box({4.f, 0.5f, 5.f}, {0.5f, 0.5f, 0.5f});
  s.run.Frames(3);
  ASSERT_EQ(s.onDeadCount, 1);
  EXPECT_TRUE(lost.empty());
  // A wall takes every piece; the centre's loss takes its child slots' pieces along.
  std::vector<Jelly*> pieces;
  for (Slot* slot : s.blobSlots) pieces.push_back(slot->jelly.Get());
  s.Box({0.f, 1.f, 12.f}, {10.f, 5.f, 0.5f});
  s.RunToZ(14.f);
  ASSERT_EQ(s.endLevel, std::vector<bool>{false});
  EXPECT_EQ(lost.size(), 4u);
  for (Jelly* piece : pieces) EXPECT_EQ(std::count(lost.begin(), lost.end(), piece), 1);
  // After the end nothing more is lost.
  s.player->SubtractJelly(pieces[0]);
  EXPECT_EQ(lost.size(), 4u);
}
