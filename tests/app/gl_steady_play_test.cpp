// The shipped scene rendered headless while the autopilot plays: once a level runs, frames
// re-upload the blob's mesh into the GL objects they already have.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/scene/autopilot.h"
#include "app/scene/game_scene.h"
#include "app/tuning.h"
#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/app_runner.h"
#include "engine/render/renderer.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "engine/ui/ui_system.h"

namespace {

namespace fs = std::filesystem;

TEST(GlSteadyPlay, NoGlObjectsAreCreatedFromFrameToFrame) {
  const fs::path dir = fs::temp_directory_path() / "jellyrun_gl_steady_play_test";
  fs::remove_all(dir);
  engine::DataFolder::Set(dir.string());
  engine::Random::Seed(11);
  {
    engine::Scene scene;
    GameScene game = BuildGameScene(scene, Tuning{});
    scene.CreateObject("Autopilot")->AddComponent<Autopilot>()->game = &game;
    engine::AppOptions options;
    options.headless = true;
    options.fixedFrameTime = true;
    engine::AppRunner runner(scene, options);
    runner.rendererReady.Add([&scene](engine::Renderer& r) { scene.GetSystem<engine::UiSystem>()->AttachTo(r); });
    ASSERT_TRUE(runner.Open()) << runner.Error();
    engine::Renderer& renderer = *runner.renderer();
    // Two seconds in, the autopilot has started the level.
    for (int frame = 0; frame < 120; ++frame) ASSERT_TRUE(runner.Frame()) << runner.Error();
    // An object seen for the first time (a gate's preview box, the first particles) gets its
    // GL objects in the frame it first shows; the blob's new mesh of every frame gets none.
    const size_t uploads = renderer.MeshesUploaded();
    constexpr int kFrames = 180;
    int framesMakingObjects = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      const size_t before = renderer.GlObjectsCreated();
      ASSERT_TRUE(runner.Frame()) << runner.Error();
      if (renderer.GlObjectsCreated() != before) ++framesMakingObjects;
    }
    EXPECT_LE(framesMakingObjects, 3);
    EXPECT_GE(renderer.MeshesUploaded(), uploads + kFrames);  // the blob is new every frame
  }
  engine::Services::Get().Reset();
  engine::DataFolder::Set("");
  fs::remove_all(dir);
}

}  // namespace
