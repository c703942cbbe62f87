// The assembled game scene, stepped in process without a renderer.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/scene/game_scene.h"
#include "app/tuning.h"
#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "engine/ui/overlay.h"
#include "player/player.h"
#include "player/static_metaball_seed.h"

namespace {

namespace fs = std::filesystem;

TEST(GameScene, RefusedBlobBuildShowsTheErrorLineOnTheOverlay) {
  const fs::path dir = fs::temp_directory_path() / "jellyrun_game_scene_test";
  fs::remove_all(dir);
  engine::DataFolder::Set(dir.string());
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
  engine::Services::Get().Reset();
  engine::DataFolder::Set("");
  fs::remove_all(dir);
}

}  // namespace
