#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "tests/game/game_flow_scene.h"

using flow_test::FlowScene;
using Strings = std::vector<std::string>;

namespace {

bool Ended(FlowScene& f) { return !f.player->isMove && f.logic->IsOne() && !f.logic->isGame; }

}  // namespace

TEST(GameLogic, LowersTheRenderResolutionAtCreation) {
  FlowScene f;
  f.scene.screen.width = 541;
  f.scene.screen.height = 961;
  f.run.Frame();
  // Created before the first frame: the resolution follows the screen size at creation.
  EXPECT_EQ(f.scene.screen.renderWidth, 324);   // 541 x 0.6 = 324.6, truncated
  EXPECT_EQ(f.scene.screen.renderHeight, 576);  // 961 x 0.6 = 576.6
  EXPECT_EQ(f.scene.screen.targetFrameRate, 60);
}

TEST(GameLogic, SuccessCycleThroughTheFrameLoop) {
  engine::Random::Seed(7);
  FlowScene f;
  f.run.Frame();
  // A fresh record: stored 0 becomes 1, saved, shown; the first road is built and waits.
  EXPECT_EQ(f.label->text, "Level 1");
  EXPECT_EQ(f.OnDisk(), (SaveData{1, 0}));
  EXPECT_FALSE(f.level->roadPoints.empty());
  ASSERT_NE(f.player->interpolation, nullptr);
  EXPECT_FALSE(f.logic->isGame);
  EXPECT_FALSE(f.player->isMove);
  f.run.Frames(30);
  EXPECT_FALSE(f.player->isMove);  // nothing moves before the first touch

  f.Touch();
  EXPECT_TRUE(f.logic->isGame);
  EXPECT_TRUE(f.player->isMove);
  EXPECT_TRUE(f.menu->IsInState("Game"));
  f.Touch();  // during play
  EXPECT_EQ(f.Events(), Strings{"start:1"});

  ASSERT_TRUE(f.run.RunUntil([&] { return Ended(f); }, 60 * 60)) << "the blob never reached the finish";
  EXPECT_TRUE(f.logic->LastResult() == true);
  EXPECT_EQ(f.Events(), (Strings{"start:1", "complete:1"}));
  EXPECT_TRUE(f.log.Contains("haptics: success"));
  f.run.Frame();
  EXPECT_TRUE(f.menu->IsInState("Success"));

  f.Touch();  // after the end, before the next level
  EXPECT_EQ(f.Events().size(), 2u);

  // Continue: "Play", the level goes up and is saved; the transition builds the next road.
  f.logic->Transition1();
  EXPECT_EQ(f.label->text, "Level 2");
  EXPECT_EQ(f.OnDisk(), (SaveData{2, 0}));
  ASSERT_TRUE(f.run.RunUntil([&] { return f.generated == 1; }, 120));
  EXPECT_FALSE(f.logic->IsOne());
  EXPECT_FALSE(f.logic->isGame);
  f.Touch();
  EXPECT_EQ(f.Events(), (Strings{"start:1", "complete:1", "start:2"}));
  EXPECT_TRUE(f.player->isMove);
}

TEST(GameLogic, FailureKeepsTheLevelAndReplaysIt) {
  engine::Random::Seed(11);
  FlowScene f({4, 0}, "");  // a first start whose scene record begins at level 4
  f.run.Frame();
  EXPECT_EQ(f.label->text, "Level 4");
  f.run.Frames(30);  // the pieces fill the slots
  ASSERT_EQ(f.player->gameJelly.size(), 2u);
  f.ObstacleAhead(6.f);
  f.Touch();
  ASSERT_TRUE(f.run.RunUntil([&] { return Ended(f); }, 60 * 20));
  EXPECT_TRUE(f.logic->LastResult() == false);
  EXPECT_TRUE(f.player->gameJelly.empty());
  EXPECT_EQ(f.Events(), (Strings{"start:4", "fail:4"}));
  EXPECT_TRUE(f.log.Contains("haptics: failure"));

  f.log.Clear();
  f.logic->Transition1();
  EXPECT_EQ(f.label->text, "Level 4");
  EXPECT_FALSE(f.log.Contains("Logic.SaveJson"));  // unchanged level: no file written
  ASSERT_TRUE(f.run.RunUntil([&] { return f.generated == 1; }, 120));
  f.run.Frames(30);
  f.Touch();
  EXPECT_EQ(f.Events(), (Strings{"start:4", "fail:4", "start:4"}));
}

TEST(GameLogic, StoredLevelIsShownAndTheUnguardedCallsActInAnyState) {
  const SaveKey key{ParseSaveKeyHex("5e5e5e5e01020304", "key"), ParseSaveKeyHex("0a0b0c0d0e0f1011", "iv")};
  FlowScene f({0, 0}, savecodec::EncodeFile({9, 40}, key.Key(), key.Iv()));
  f.run.Frame();
  EXPECT_EQ(f.label->text, "Level 9");
  EXPECT_TRUE(f.log.Contains(" Logic.LoadJson"));
  EXPECT_FALSE(f.log.Contains("Logic.SaveJson"));  // re-applying the stored level writes nothing

  f.log.Clear();
  f.logic->SetLevel(9);
  EXPECT_FALSE(f.log.Contains("Logic.SaveJson"));
  f.label->text = "";
  f.logic->SetLevel(9);
  EXPECT_EQ(f.label->text, "Level 9");  // the label is refreshed anyway

  // Before any end of a level, a continue keeps the number.
  f.logic->Transition1();
  EXPECT_TRUE(f.transition->IsTriggerSet("Play"));
  EXPECT_EQ(f.logic->Level(), 9);

  // EndLevel acts even while waiting; after a success every continue raises the level.
  f.logic->EndLevel(true);
  EXPECT_EQ(f.Events(), Strings{"complete:9"});
  f.logic->Transition1();
  f.logic->Transition1();
  EXPECT_EQ(f.logic->Level(), 11);
  EXPECT_EQ(f.OnDisk(), (SaveData{11, 40}));  // money is kept
  f.logic->SetLevel(-3);
  EXPECT_EQ(f.label->text, "Level -3");
}

namespace {

// Where everything of the current level stands: the road, then obstacles and pickups.
std::vector<engine::Vec3> Layout(const FlowScene& f) {
  std::vector<engine::Vec3> out(f.level->roadPoints.begin(), f.level->roadPoints.end());
  for (const auto& e : f.level->GameEnemy())
    if (e) out.push_back(e->transform().Position());
  for (const auto& j : f.level->GameJelly())
    if (j) out.push_back(j->transform().Position());
  return out;
}

}  // namespace

TEST(GameLogic, RetryKeepsTheRoadAndANewLevelGetsANewOne) {
  for (bool same : {true, false}) {
    engine::Random::Seed(23);
    FlowScene f({3, 0}, "");
    f.logic->sameRoadOnRetry = same;
    f.run.Frame();
    const auto first = Layout(f);
    ASSERT_GT(first.size(), f.level->roadPoints.size()) << "the test road has nothing on it";

    // A failure, then a restart: the same level number twice more.
    f.logic->EndLevel(false);
    f.logic->Transition1();
    ASSERT_TRUE(f.run.RunUntil([&] { return f.generated == 1; }, 120));
    const auto retried = Layout(f);
    f.logic->RestartLevel();
    ASSERT_TRUE(f.run.RunUntil([&] { return f.generated == 2; }, 120));
    const auto restarted = Layout(f);
    EXPECT_EQ(same, retried == first);
    EXPECT_EQ(same, restarted == first);

    // A success moves on: a new level, a new road.
    f.logic->EndLevel(true);
    f.logic->Transition1();
    ASSERT_TRUE(f.run.RunUntil([&] { return f.generated == 3; }, 120));
    EXPECT_EQ(f.logic->Level(), 4);
    EXPECT_NE(Layout(f), first);
  }
}
