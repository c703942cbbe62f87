// Stars and coins of whole levels, the shop they buy from and the player's switches, in the
// real scene stepped in process without a renderer: what the card, the shop and the pause
// card show and what the two records keep.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/content/result_card.h"
#include "app/scene/autopilot.h"
#include "app/scene/game_scene.h"
#include "app/scene/human_player.h"
#include "app/scene/feedback.h"
#include "app/scene/level_scoring.h"
#include "app/scene/player_settings.h"
#include "app/scene/speed_feel.h"
#include "app/scene/shop.h"
#include "app/scene/skill_feedback.h"
#include "level/enemy.h"
#include "level/generate_level.h"
#include "player/player.h"
#include "app/tuning.h"
#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "game/game_logic.h"
#include "game/player_progress.h"
#include "game/progress_store.h"
#include "game/save_system.h"
#include "support/temp_dir.h"

namespace {

class ScoringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::DataFolder::Set(dir_.Path());
    engine::AudioDevice::Instance().Mute("test");
    engine::Random::Seed(3);
    scene_.screen.width = 540;
    scene_.screen.height = 960;
    scene_.screen.SetResolution(540, 960);
  }
  void Build(const Tuning& tuning = {}) {
    game_ = BuildGameScene(scene_, tuning);
    AttachGameFeedback(scene_, game_);
  }
  void TearDown() override {
    engine::Services::Get().Reset();
    engine::DataFolder::Set("");
  }
  // Steps until the first level has ended and its card has counted up.
  void PlayOneLevel() {
    for (int frame = 0; frame < 60 * 90 && !game_.scoring->Scored(); ++frame) scene_.Step(1.f / 60.f);
    ASSERT_TRUE(game_.scoring->Scored()) << "no level ended";
    for (int frame = 0; frame < 90; ++frame) scene_.Step(1.f / 60.f);
  }

  TempDir dir_;
  engine::Scene scene_;
  GameScene game_;
};

TEST_F(ScoringTest, AWonLevelPaysCoinsKeepsItsStarsAndShowsThemOnTheCard) {
  Build();
  auto* pilot = scene_.CreateObject("Autopilot")->AddComponent<Autopilot>();
  pilot->game = &game_;
  pilot->resultPause = 30.f;  // the card stays up
  PlayOneLevel();
  const LevelScore& score = game_.scoring->LastScore();
  ASSERT_TRUE(game_.scoring->LastOutcome().success);
  EXPECT_GE(score.stars, 1);
  EXPECT_GT(score.coins, 10);
  EXPECT_EQ(SaveSystem::ins->save.money, score.coins);
  const SaveKey key = ResolveSaveKey();
  EXPECT_EQ(savecodec::DecodeFile(ReadFile(dir_.Path() + "/Save/Save.save"), key.Key(), key.Iv()).money, score.coins);
  EXPECT_EQ(progresscodec::ParseProgress(ReadFile(dir_.Path() + "/Save/Progress.json")).Stars(1), score.stars);
  const content::Hud& hud = *game_.hud;
  EXPECT_EQ(hud.successCoins->text.rfind("+" + std::to_string(score.coins) + " coins", 0), 0u)
      << hud.successCoins->text;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(hud.stars[i]->color.r == content::StarLit().r && hud.stars[i]->color.b == content::StarLit().b,
              score.earned[i])
        << i;
  }
  EXPECT_EQ(hud.walletText->text, "Coins " + std::to_string(score.coins));
}

TEST_F(ScoringTest, ALostLevelPaysOnlyForWhatWasCaughtAndKeepsNoStars) {
  Tuning harsh;  // every contact costs in full, so doing nothing loses
  harsh.hitGraceSeconds = 0.f;
  harsh.hitMaxShare = 1.f;
  Build(harsh);
  auto* passive = scene_.CreateObject("Passive")->AddComponent<PassivePlayer>();
  passive->game = &game_;
  passive->resultPause = 30.f;
  PlayOneLevel();
  ASSERT_FALSE(game_.scoring->LastOutcome().success) << "the passive blob won";
  EXPECT_EQ(game_.scoring->LastScore().stars, 0);
  EXPECT_EQ(ProgressStore::ins->progress.Stars(1), 0);
  EXPECT_EQ(SaveSystem::ins->save.money, game_.scoring->LastScore().coins);
}

}  // namespace

namespace {

// Puts obstacle `e` on the road `along` units from the start, `lateral` across it.
void PlaceObstacle(GameScene& game, Enemy& e, float along, float lateral) {
  FollowPoint p(along);
  game.player->interpolation->GetFollowerPosition(p);
  const engine::Vec3 side = glm::normalize(engine::SideVector(p.direction));
  e.enemyT->SetPosition(p.position + side * lateral);
}

}  // namespace

// The passive blob runs straight down the middle past three obstacles: one close by, one
// resting in the next lane, one in its way. Only the first is a near miss; the hit ends the
// streak, and the passes raise nothing after it.
TEST_F(ScoringTest, ANearMissIsAnObstaclePassedCloseWithoutALoss) {
  Tuning t;
  t.countGroup = t.countGroupEnd = 1;  // one level stretch and the finish
  Build(t);
  auto* passive = scene_.CreateObject("Passive")->AddComponent<PassivePlayer>();
  passive->game = &game_;
  passive->resultPause = 30.f;
  scene_.Step(1.f / 60.f);
  const auto& obstacles = game_.generateLevel->GameEnemy();
  ASSERT_GE(obstacles.size(), 3u);
  for (size_t i = 3; i < obstacles.size(); ++i)
    if (Enemy* e = obstacles[i].Get()) e->enemyT->SetPosition({0.f, -500.f, 0.f});
  PlaceObstacle(game_, *obstacles[0].Get(), 24.f, 1.2f);
  PlaceObstacle(game_, *obstacles[1].Get(), 34.f, -1.4f);
  PlaceObstacle(game_, *obstacles[2].Get(), 44.f, 0.f);
  int streakAfterMiss = -1;
  std::string shown;
  for (int frame = 0; frame < 60 * 20 && game_.player->followPoint.distance < 50.f; ++frame) {
    scene_.Step(1.f / 60.f);
    if (game_.skill->NearMisses() == 1 && streakAfterMiss < 0) {
      streakAfterMiss = game_.scoring->Streak();
      shown = game_.skill->Popup();
    }
  }
  EXPECT_EQ(game_.skill->NearMisses(), 1);
  EXPECT_EQ(streakAfterMiss, 1);
  EXPECT_EQ(shown, "Near miss!");
  EXPECT_EQ(game_.scoring->Streak(), 0) << "the hit ended the streak";
}

// A gate passed without a loss is a perfect gate: the pop-up says so and the streak counts it.
TEST_F(ScoringTest, APerfectGatePopsUpAndRaisesTheStreak) {
  Build();
  auto* pilot = scene_.CreateObject("Autopilot")->AddComponent<Autopilot>();
  pilot->game = &game_;
  std::string shown;
  for (int frame = 0; frame < 60 * 40 && game_.skill->PerfectGates() == 0; ++frame) scene_.Step(1.f / 60.f);
  ASSERT_EQ(game_.skill->PerfectGates(), 1);
  EXPECT_EQ(game_.skill->Popup().rfind("Perfect!", 0), 0u) << game_.skill->Popup();
  EXPECT_GE(game_.scoring->Streak(), 1);
}

// The shop sells a skin only for coins the player has, dresses the blob in it and keeps both
// the purchase and the choice; a second game wears it from the start.
TEST_F(ScoringTest, TheShopSellsSkinsForCoinsAndTheChoiceIsKept) {
  Build();
  scene_.Step(1.f / 60.f);
  Shop& shop = *game_.shop;
  EXPECT_TRUE(shop.ui.open->gameObject().ActiveSelf()) << "the shop is reached from the start screen";
  shop.Open();
  ASSERT_TRUE(shop.IsOpen());
  const content::Skin& mint = content::Skins()[1];
  SaveSystem::ins->save.money = mint.price - 1;
  EXPECT_EQ(shop.Choose(1), Shop::Pick::TooDear);
  EXPECT_EQ(SaveSystem::ins->save.money, mint.price - 1);
  EXPECT_FALSE(ProgressStore::ins->progress.Owns(mint.name));
  EXPECT_NE(shop.ui.message->text.find("1 coin more for Mint"), std::string::npos) << shop.ui.message->text;

  SaveSystem::ins->save.money = mint.price + 5;
  EXPECT_EQ(shop.Choose(1), Shop::Pick::Bought);
  EXPECT_EQ(SaveSystem::ins->save.money, 5);
  EXPECT_EQ(shop.Worn(), mint.name);
  EXPECT_EQ(game_.player->playerMat->GetColor("_RimColor").b, mint.rim.b);
  EXPECT_EQ(shop.ui.rows[1].price->text, "Wearing");
  EXPECT_EQ(shop.Choose(0), Shop::Pick::Worn);  // back to the free one, which costs nothing
  EXPECT_EQ(SaveSystem::ins->save.money, 5);
  EXPECT_EQ(shop.Choose(1), Shop::Pick::Worn) << "a skin once bought is not paid for again";
  EXPECT_EQ(SaveSystem::ins->save.money, 5);
  shop.Close();

  const PlayerProgress kept = progresscodec::ParseProgress(ReadFile(dir_.Path() + "/Save/Progress.json"));
  EXPECT_EQ(kept.skin, mint.name);
  EXPECT_TRUE(kept.Owns(mint.name));
  engine::Scene again;
  GameScene second = BuildGameScene(again, Tuning{});
  AttachGameFeedback(again, second);
  again.Step(1.f / 60.f);
  EXPECT_EQ(second.player->playerMat->GetColor("_RimColor").b, mint.rim.b);
  EXPECT_EQ(SaveSystem::ins->save.money, 5);
}

// While the shop is open a tap does not start the level; once the level has started the shop
// is out of reach.
TEST_F(ScoringTest, TheShopTakesTheTouchesAndIsOutOfReachDuringPlay) {
  Build();
  auto* pilot = scene_.CreateObject("Autopilot")->AddComponent<Autopilot>();
  pilot->game = &game_;
  scene_.Step(1.f / 60.f);
  game_.shop->Open();
  for (int frame = 0; frame < 300; ++frame) scene_.Step(1.f / 60.f);
  EXPECT_FALSE(game_.gameLogic->isGame) << "a tap on the shop started the level";
  game_.shop->Close();
  for (int frame = 0; frame < 600 && !game_.gameLogic->isGame; ++frame) scene_.Step(1.f / 60.f);
  ASSERT_TRUE(game_.gameLogic->isGame);
  scene_.Step(1.f / 60.f);
  EXPECT_FALSE(game_.shop->ui.open->gameObject().ActiveSelf());
  game_.shop->Open();
  EXPECT_FALSE(game_.shop->IsOpen());
}

// The pause card's switches act at once and are kept; the system's wish for less motion holds
// for the session only.
TEST_F(ScoringTest, ThePauseCardSwitchesActAtOnceAndAreKept) {
  Build();
  std::vector<engine::HapticPattern> played;
  struct Recording : engine::Haptics {
    std::vector<engine::HapticPattern>* out;
    void Play(engine::HapticPattern p) override { out->push_back(p); }
  };
  auto inner = std::make_unique<Recording>();
  inner->out = &played;
  engine::Services::Get().SetHaptics(std::make_unique<SwitchedHaptics>(std::move(inner), VibrationOn));
  scene_.Step(1.f / 60.f);
  PlayerSettings& settings = *game_.settings;
  content::Hud& hud = *game_.hud;
  EXPECT_EQ(hud.switchTexts[0]->text, "Sound: On");
  EXPECT_EQ(hud.switchTexts[3]->text, "Less motion: Off");

  settings.Toggle(PlayerSettings::Switch::Sound);
  EXPECT_TRUE(game_.feedback->gameObject().GetComponent<engine::AudioSource>()->mute);
  EXPECT_EQ(hud.switchTexts[0]->text, "Sound: Off");
  settings.Toggle(PlayerSettings::Switch::Vibration);
  engine::Services::Get().Haptic().Play(engine::HapticPattern::Light);
  EXPECT_TRUE(played.empty()) << "a pattern played with vibration off";
  settings.Toggle(PlayerSettings::Switch::ReducedMotion);
  EXPECT_TRUE(game_.feedback->reducedMotion);
  EXPECT_TRUE(game_.speedFeel->reducedMotion);
  game_.feedback->Pulse(engine::HapticPattern::Success);
  scene_.Step(1.f / 60.f);
  EXPECT_EQ(hud.pulse->color.a, 0.f) << "the edge glow shows with reduced motion";

  const PlayerProgress kept = progresscodec::ParseProgress(ReadFile(dir_.Path() + "/Save/Progress.json"));
  EXPECT_FALSE(kept.sound);
  EXPECT_TRUE(kept.music);
  EXPECT_FALSE(kept.vibration);
  EXPECT_TRUE(kept.reducedMotion);

  settings.Toggle(PlayerSettings::Switch::ReducedMotion);
  settings.systemReducedMotion = true;
  settings.Toggle(PlayerSettings::Switch::Music);
  EXPECT_TRUE(game_.feedback->reducedMotion) << "the system's wish holds";
  EXPECT_FALSE(progresscodec::ParseProgress(ReadFile(dir_.Path() + "/Save/Progress.json")).reducedMotion);
  EXPECT_EQ(hud.switchTexts[1]->text, "Music: Off");
}

// The end of a level is marked: confetti and a sting for a win, a sting for a loss.
TEST_F(ScoringTest, TheEndOfALevelHasItsSting) {
  Build();
  scene_.Step(1.f / 60.f);
  const long before = engine::AudioDevice::Instance().PlayRequests();
  game_.player->onEndLevel.Invoke(true);
  game_.player->onEndLevel.Invoke(false);
  EXPECT_EQ(game_.feedback->Played().wins, 1);
  EXPECT_EQ(game_.feedback->Played().losses, 1);
  EXPECT_GE(engine::AudioDevice::Instance().PlayRequests(), before + 2);
}

// The next level's pieces are made on the blob at the start of the new road, not where the
// last level ended: from its first frame every piece sits close by the blob.
TEST_F(ScoringTest, TheNextLevelsPiecesAreMadeAtItsStart) {
  Build();
  auto* pilot = scene_.CreateObject("Autopilot")->AddComponent<Autopilot>();
  pilot->game = &game_;
  scene_.Step(1.f / 60.f);  // the stores load
  for (int frame = 0; frame < 60 * 90 && game_.gameLogic->Level() < 2; ++frame) scene_.Step(1.f / 60.f);
  ASSERT_EQ(game_.gameLogic->Level(), 2);
  for (int frame = 0; frame < 60; ++frame) {
    scene_.Step(1.f / 60.f);
    const engine::Vec3 blob = game_.player->transform().Position();
    for (const engine::Ref<Jelly>& ref : game_.player->gameJelly)
      if (const Jelly* piece = ref.Get())
        ASSERT_LT(glm::distance(piece->transform().Position(), blob), 4.f) << "frame " << frame;
  }
}
