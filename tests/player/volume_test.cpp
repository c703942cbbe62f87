// Volume, shape and the slot tasks that need no contact.
#include <gtest/gtest.h>

#include "tests/player/player_scene.h"

using namespace player_test;

TEST(Volume, DrawnSizeFollowsTheVolumeClampedToOneAndTwo) {
  struct Case {
    float volume, size;
  };
  // A fresh scene per case makes each run start from volume 1. The clamp touches only what is
  // reported and drawn: CurrentVolume still ends at 0.5 or 3.
  for (Case c : {Case{0.5f, 1.f}, Case{1.f, 1.f}, Case{1.4f, 1.4f}, Case{3.f, 2.f}}) {
    PlayerScene s;
    s.Initialize(StraightRoad(100.f));
    s.player->SetVolume(c.volume);
    EXPECT_EQ(s.volumes.back(), std::min(std::max(c.volume, 1.f), 2.f));
    s.run.Frames(200);
    EXPECT_FALSE(s.player->IsVolumeAnim());
    EXPECT_EQ(s.player->CurrentVolume(), c.volume);  // snapped exactly
    EXPECT_NEAR(s.blob->transform().LocalScale().z, c.size, 1e-6f) << c.volume;
  }
}

TEST(Volume, ShownVolumeEasesAndOneTaskPicksUpANewTarget) {
  PlayerScene s;
  s.Initialize(StraightRoad(100.f));
  Player& p = *s.player;
  p.SetVolume(2.f);
  EXPECT_TRUE(p.IsVolumeAnim());
  s.run.Frames(3);
  const float mid = p.CurrentVolume();
  EXPECT_GT(mid, 1.f);
  EXPECT_LT(mid, 2.f);
  // The count is compared right after the second call, with no frame between, so an extra task
  // would show.
  const size_t tasks = s.scene.RunningTaskCount();
  p.SetVolume(1.5f);  // the running task takes the new target
  EXPECT_EQ(s.scene.RunningTaskCount(), tasks);
  s.run.Frames(200);
  EXPECT_EQ(p.CurrentVolume(), 1.5f);
}

TEST(Volume, RatioShapesTheBlob) {
  PlayerScene s;
  s.Initialize(StraightRoad(100.f));
  s.player->SetVolume(1.5f);
  s.run.Frames(200);
  s.player->SetRatio(2.f);
  const Vec3 scale = s.blob->transform().LocalScale();
  // Width is volume / ratio = 1.5 / 2 and height is volume x ratio = 1.5 x 2, while depth keeps
  // the volume.
  EXPECT_NEAR(scale.x, 0.75f, 1e-6f);
  EXPECT_NEAR(scale.y, 3.f, 1e-6f);
  EXPECT_NEAR(scale.z, 1.5f, 1e-6f);
}

TEST(Volume, ReSkinWithoutWaitsMovesEveryPieceAndResetsTheRatio) {
  PlayerScene s;
  s.Initialize(StraightRoad(100.f));
  Player& p = *s.player;
  p.SetRatio(1.6f);
  // Only the player's lists are swapped; the scene's own lists still name the original sets, so
  // the checks below use those.
  p.blobSlots.swap(p.jellySlots);  // the active set now holds the jelly slots
  p.ReSkin();
  for (size_t i = 0; i < p.gameJelly.size(); ++i) EXPECT_EQ(p.gameJelly[i]->slotFollow.Get(), s.jellySlots[i]);
  for (Slot* slot : s.blobSlots) EXPECT_FALSE(slot->isActive());
  EXPECT_EQ(p.Ratio(), 1.f);
}
