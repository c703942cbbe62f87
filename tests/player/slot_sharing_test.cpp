// Mode switches meeting refills and losses: whatever overlaps, every piece ends up alone in a
// slot of the active set.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "tests/player/player_scene.h"

using namespace player_test;

namespace {

// Empty when every live piece of the blob holds a slot of its own and each slot names its piece;
// otherwise what is wrong.
std::string SharedSlots(const Player& p) {
  std::map<const Slot*, int> holders;
  for (const auto& ref : p.gameJelly) {
    const Jelly* j = ref.Get();
    if (!j || !j->isLive) continue;
    const Slot* slot = j->slotFollow.Get();
    if (!slot) return "a piece without a slot";
    if (++holders[slot] > 1) return "two pieces in slot " + slot->gameObject().name;
    if (slot->jelly != j) return "slot " + slot->gameObject().name + " names another piece";
  }
  return "";
}

// Pieces that hold a slot outside the active set.
int OutsideActiveSet(const Player& p) {
  int n = 0;
  for (const auto& ref : p.gameJelly) {
    const Jelly* j = ref.Get();
    if (!j || !j->isLive) continue;
    const auto& set = p.GameSlots();
    if (std::find(set.begin(), set.end(), j->slotFollow.Get()) == set.end()) ++n;
  }
  return n;
}

}  // namespace

TEST(SlotSharing, AModeSwitchDuringARefillPairsNoPieces) {
  // A loss at volume 1.5 starts a refill that clones into the empty slot 0.25 s later and then
  // visits one slot per frame; the marker is placed so that the switch starts at each step of it.
  for (float ahead = 0.5f; ahead <= 5.f; ahead += 0.5f) {
    PlayerScene s;
    s.Initialize(StraightRoad(300.f));
    s.player->SetVolume(1.5f);
    s.run.Frames(150);
    s.Start();
    s.Box({-3.f, 0.7f, 10.f}, {3.6f, 1.4f, 0.5f});  // takes the left slot's piece
    s.TriggerAt(10.f + ahead, "ReSkin");
    for (int frame = 0; frame < 90; ++frame) {
      s.run.Frame();
      const std::string wrong = SharedSlots(*s.player);
      ASSERT_EQ(wrong, "") << "marker " << ahead << " ahead, frame " << frame;
    }
    ASSERT_EQ(s.player->skinId, 1) << ahead;
    ASSERT_EQ(s.onDeadCount, 1) << ahead;
    EXPECT_EQ(OutsideActiveSet(*s.player), 0) << ahead;
    // The refill finished in the jelly set: it holds the three pieces moved over plus new ones.
    EXPECT_LE(s.player->gameJelly.size(), s.jellySlots.size()) << ahead;
    EXPECT_GE(s.player->gameJelly.size(), 4u) << ahead;
  }
}

TEST(SlotSharing, APieceLostDuringASwitchLeavesNoneBehind) {
  PlayerScene s;
  s.Initialize(StraightRoad(300.f));
  s.Start();
  Player& p = *s.player;
  s.TriggerAt(5.f, "ReSkin");
  ASSERT_TRUE(s.run.RunUntil([&] { return p.skinId == 1; }, 100));
  s.run.Frame();
  ASSERT_TRUE(p.IsReSkinning());
  // The first piece, already moved over, is lost: the list shifts under the running switch.
  Jelly* first = p.gameJelly.front().Get();
  ASSERT_EQ(first->slotFollow.Get(), s.jellySlots[0]);
  p.SubtractJelly(first);
  s.run.Frames(10);
  EXPECT_FALSE(p.IsReSkinning());
  EXPECT_EQ(p.gameJelly.size(), 3u);
  EXPECT_EQ(OutsideActiveSet(p), 0);
  EXPECT_EQ(SharedSlots(p), "");
  for (Slot* slot : s.blobSlots) EXPECT_FALSE(slot->isActive()) << slot->gameObject().name;
}

TEST(SlotSharing, ASwitchDroppedHalfWayHoldsTheRefillNoLonger) {
  PlayerScene s;
  s.Initialize(StraightRoad(300.f));
  s.Start();
  Player& p = *s.player;
  s.TriggerAt(5.f, "ReSkin");
  ASSERT_TRUE(s.run.RunUntil([&] { return p.skinId == 1; }, 100));
  ASSERT_TRUE(p.IsReSkinning());
  p.StopAllTasks();
  s.run.Frame();
  EXPECT_FALSE(p.IsReSkinning());
}
