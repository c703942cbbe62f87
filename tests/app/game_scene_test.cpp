// The assembled game scene, stepped in process without a renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/scene/game_scene.h"
#include "app/content/hud.h"
#include "app/scene/hud_status.h"
#include "app/tuning.h"
#include "engine/core/game_object.h"
#include "engine/core/headless.h"
#include "engine/core/scene.h"
#include "game/game_logic.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "engine/render/camera.h"
#include "engine/ui/overlay.h"
#include "engine/ui/rect_transform.h"
#include "player/jelly.h"
#include "player/player.h"
#include "player/static_metaball_seed.h"

namespace {

namespace fs = std::filesystem;

// Each test plays in a data folder of its own, removed with the services' state at its end.
class GameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("jellyrun_game_scene_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    engine::DataFolder::Set(dir_.string());
  }
  void TearDown() override {
    engine::Services::Get().Reset();
    engine::DataFolder::Set("");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(GameSceneTest, RefusedBlobBuildShowsTheErrorLineOnTheOverlay) {
  {
    engine::Scene scene;
    GameScene game = BuildGameScene(scene, Tuning{});
    auto* seed = game.player->gameObject().GetComponentInChildren<StaticMetaballSeed>();
    ASSERT_NE(seed, nullptr);
    // A tiny cell size over the fixed box: every build is refused.
    seed->gridSize = 0.f;
    seed->bUseFixedBounds = true;
    scene.Step(1.f / 60.f);
    ASSERT_TRUE(seed->_errorMsg);
    // Without a renderer the overlay is emptied at the end of each frame; the seed offers its
    // line again in its late hook of every frame.
    engine::Overlay::Instance().Clear();
    seed->LateUpdate();
    ASSERT_EQ(engine::Overlay::Instance().Labels().size(), 1u);
    EXPECT_EQ(engine::Overlay::Instance().Labels()[0].text, "MetaballError : " + *seed->_errorMsg);
    engine::Overlay::Instance().Clear();
  }
}

// "Tap to play" stands clear of the blob on every screen shape a phone or tablet has: tall
// phones, the small 320 x 568 one, 16:9 and 3:4.
TEST_F(GameSceneTest, TapToPlayStandsClearOfTheBlobOnEveryScreenShape) {
  const struct {
    int width, height;
  } screens[] = {{390, 844}, {320, 568}, {360, 640}, {1080, 1920}, {768, 1024}, {600, 800}};
  for (const auto& size : screens) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    engine::Scene scene;
    scene.screen.width = size.width;
    scene.screen.height = size.height;
    scene.screen.SetResolution(size.width, size.height);
    GameScene game = BuildGameScene(scene, Tuning{});
    engine::HeadlessRunner run(scene);
    run.Frames(30);
    const engine::Camera* camera = engine::Camera::Main(scene);
    ASSERT_NE(camera, nullptr);
    ASSERT_FALSE(game.player->gameJelly.empty());
    const engine::PixelRect tap = game.hud->tapToPlay->GetComponent<engine::RectTransform>()->Rect();
    ASSERT_TRUE(game.hud->tapToPlay->ActiveInHierarchy());
    // Each piece as a ball of half a unit: the rows of the screen the blob covers.
    float low = 1e9f, high = -1e9f;
    for (const engine::Ref<Jelly>& piece : game.player->gameJelly)
      for (const float dy : {-0.5f, 0.5f}) {
        const float y = camera->WorldToScreenPoint(piece->transform().Position() + engine::Vec3{0.f, dy, 0.f}).y;
        low = std::min(low, y);
        high = std::max(high, y);
      }
    EXPECT_TRUE(high < tap.min.y || low > tap.Max().y)
        << "the blob covers rows " << low << " to " << high << ", the label " << tap.min.y << " to " << tap.Max().y;
  }
}

// A save file that holds no record: the player is told once, on the notice card, and plays
// from level 1; the card goes after a few seconds and does not come back.
TEST_F(GameSceneTest, ADamagedProgressRecordIsToldOnceAndPlayStartsAtLevelOne) {
  fs::create_directories(dir_ / "Save");
  std::ofstream(dir_ / "Save" / "Save.save") << "this is not a progress record";
  {
    engine::Scene scene;
    GameScene game = BuildGameScene(scene, Tuning{});
    AttachGameFeedback(scene, game);
    engine::HeadlessRunner run(scene);
    run.Frames(10);
    const content::Hud& hud = *game.hud;
    EXPECT_TRUE(hud.notice->gameObject().ActiveInHierarchy());
    EXPECT_EQ(hud.noticeText->text, HudStatus::kDamagedRecordNotice);
    EXPECT_EQ(game.gameLogic->Level(), 1);
    run.Frames(static_cast<int>(HudStatus::kNoticeSeconds * 60.f) + 10);
    EXPECT_FALSE(hud.notice->gameObject().ActiveInHierarchy()) << "the notice stays up";
    run.Frames(120);
    EXPECT_FALSE(hud.notice->gameObject().ActiveInHierarchy()) << "the notice came back";
  }
  // A sound record tells nothing.
  {
    engine::Scene scene;
    GameScene game = BuildGameScene(scene, Tuning{});
    AttachGameFeedback(scene, game);
    engine::HeadlessRunner run(scene);
    run.Frames(10);
    EXPECT_FALSE(game.hud->notice->gameObject().ActiveInHierarchy());
  }
}

}  // namespace
