// How much a hit costs under the forgiving rules: a share of the blob per contact, only the
// pieces that touched, each at its own volume, and a grace time after every contact.
#include <gtest/gtest.h>

#include "tests/player/player_scene.h"

using namespace player_test;

namespace {

struct Forgiving : PlayerScene {
  std::vector<float> graces;
  int spared = 0;
  explicit Forgiving(float volume = 1.f) {
    Initialize(StraightRoad(400.f));
    player->hitGraceSeconds = 1.f;
    player->hitMaxShare = 0.5f;
    player->hitTakesChildren = false;
    player->hitCostGrowsWithVolume = false;
    player->onGrace.Add([this](float s) { graces.push_back(s); });
    player->onSpared.Add([this](Jelly*) { ++spared; });
    if (volume != 1.f) {
      player->SetVolume(volume);
      run.Frames(150);
    }
    volumes.clear();
    Start();
  }
  // A wall across the lane that every piece of the blob runs into.
  void WallAt(float z) { Box({0.f, 1.f, z}, {10.f, 4.f, 0.5f}); }
};

}  // namespace

TEST(ForgivingHits, AWallTakesAShareThenTheGraceTimeSparesTheRest) {
  Forgiving s;  // four pieces at speed 10: a unit of road is 0.1 s
  s.WallAt(10.f);
  s.WallAt(15.f);  // inside the grace time
  s.RunToZ(12.f);
  EXPECT_TRUE(s.player->isMove);
  EXPECT_EQ(s.LivePieces(), 2) << "half of four pieces may go in one contact";
  EXPECT_TRUE(s.player->InGrace());
  EXPECT_EQ(s.graces, (std::vector<float>{1.f}));
  s.RunToZ(17.f);
  EXPECT_EQ(s.LivePieces(), 2) << "a hit in the grace time cost a piece";
  EXPECT_GT(s.spared, 2);
  s.RunToZ(40.f);
  EXPECT_FALSE(s.player->InGrace());
  EXPECT_EQ(s.player->GraceLeft(), 0.f);
  s.WallAt(45.f);
  s.RunToZ(47.f);
  EXPECT_EQ(s.LivePieces(), 1) << "after the grace time a contact costs again, half of two";
  EXPECT_EQ(s.graces.size(), 2u);
  s.RunToZ(70.f);
  s.WallAt(75.f);
  s.RunToZ(77.f);
  EXPECT_FALSE(s.player->isMove) << "the last piece still goes, one contact later";
  EXPECT_EQ(s.endLevel, (std::vector<bool>{false}));
}

TEST(ForgivingHits, OnlyThePieceThatTouchedGoesAtItsOwnVolume) {
  Forgiving s(1.5f);
  Jelly* parent = s.blobSlots[1]->jelly.Get();
  Jelly* child = s.blobSlots[3]->jelly.Get();
  s.Box({3.f, 0.675f, 10.f}, {3.6f, 1.35f, 0.5f});  // catches the low right piece only
  s.RunToZ(11.5f);
  EXPECT_FALSE(parent->isLive);
  EXPECT_TRUE(child->isLive) << "the piece above it did not touch";
  EXPECT_NEAR(s.player->Volume(), 1.4f, 1e-5f);
}

TEST(ForgivingHits, WithoutGraceOrShareEveryContactCostsAsBefore) {
  Forgiving s;
  s.player->hitGraceSeconds = 0.f;
  s.player->hitMaxShare = 1.f;
  s.WallAt(10.f);
  s.RunToZ(12.f);
  EXPECT_FALSE(s.player->isMove);
  EXPECT_TRUE(s.graces.empty());
  EXPECT_EQ(s.spared, 0);
}
