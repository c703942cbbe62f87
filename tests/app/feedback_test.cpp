// The game's answers to a hit, a pickup, a passed gate and a haptic pattern, stepped in
// process without a renderer while the passive player model lets the blob run into things.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "app/scene/feedback.h"
#include "app/scene/game_scene.h"
#include "app/scene/human_player.h"
#include "app/tuning.h"
#include "engine/audio/audio_device.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/particle_system.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "game/game_logic.h"
#include "player/player.h"

namespace {

namespace fs = std::filesystem;

class FeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test runs in a process of its own, side by side with the others: one folder each.
    dir_ = fs::temp_directory_path() / ("jellyrun_feedback_test_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    engine::DataFolder::Set(dir_.string());
    engine::AudioDevice::Instance().Mute("test");
    engine::Random::Seed(3);
    scene_.screen.width = 540;
    scene_.screen.height = 960;
    scene_.screen.SetResolution(540, 960);
    game_ = BuildGameScene(scene_, Tuning{});
    AttachGameFeedback(scene_, game_);
    engine::Services::Get().SetHaptics(std::make_unique<ScreenPulseHaptics>(game_.feedback));
  }
  void TearDown() override {
    engine::Services::Get().Reset();
    engine::DataFolder::Set("");
    fs::remove_all(dir_);
  }
  engine::Transform* Surface() {
    for (engine::Transform* child : game_.player->transform().Children())
      if (child->gameObject().name == "Surface") return child;
    return nullptr;
  }
  engine::ParticleSystem* Burst(const std::string& name) {
    for (engine::Transform* child : game_.feedback->transform().Children())
      if (child->gameObject().name == name) return child->gameObject().GetComponent<engine::ParticleSystem>();
    return nullptr;
  }

  fs::path dir_;
  engine::Scene scene_;
  GameScene game_;
};

TEST_F(FeedbackTest, AHitBurstsSoundsSquashesAndShakesThenSettles) {
  scene_.CreateObject("Passive")->AddComponent<PassivePlayer>()->game = &game_;
  const long soundsBefore = engine::AudioDevice::Instance().PlayRequests();
  const engine::Vec3 cameraRest{0.f, 3.6f, -6.4f};
  engine::Transform* camera = &game_.camera->transform();
  bool checked = false;
  for (int frame = 0; frame < 60 * 20 && !checked; ++frame) {
    const int hits = game_.feedback->Played().hits;
    scene_.Step(1.f / 60.f);
    if (game_.feedback->Played().hits == hits) continue;
    scene_.Step(1.f / 60.f);
    EXPECT_TRUE(Burst("HitBurst")->IsAlive());
    EXPECT_GT(engine::AudioDevice::Instance().PlayRequests(), soundsBefore);
    EXPECT_LT(Surface()->LocalScale().y, 0.95f);
    EXPECT_GT(glm::distance(camera->LocalPosition(), cameraRest), 0.01f);
    checked = true;
  }
  ASSERT_TRUE(checked) << "the passive blob never hit anything";
  // A second later the blob has its shape back.
  for (int i = 0; i < 60; ++i) scene_.Step(1.f / 60.f);
  EXPECT_NEAR(Surface()->LocalScale().y, 1.f, 1e-3f);
}

TEST_F(FeedbackTest, PickupsAndGatesAnswerAndHapticsFlashTheScreen) {
  scene_.CreateObject("Human")->AddComponent<HumanPlayer>()->game = &game_;
  for (int frame = 0;
       frame < 60 * 60 && !(game_.feedback->Played().gatesPassed > 0 && game_.feedback->Played().pickups > 0); ++frame)
    scene_.Step(1.f / 60.f);
  const Feedback::Counts& played = game_.feedback->Played();
  EXPECT_GT(played.pickups, 0);
  EXPECT_GT(played.gatesPassed, 0);
  // Pickups and gates play the light pattern, which flashes the screen.
  EXPECT_GE(played.pulses, played.pickups);
  game_.feedback->Pulse(engine::HapticPattern::Success);
  scene_.Step(1.f / 60.f);
  EXPECT_GT(game_.hud->pulse->color.a, 0.1f);
  for (int i = 0; i < 30; ++i) scene_.Step(1.f / 60.f);
  EXPECT_FLOAT_EQ(game_.hud->pulse->color.a, 0.f);
}

}  // namespace
