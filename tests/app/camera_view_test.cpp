// What the camera shows while the autopilot plays: gates, obstacles, trees and knocked-off
// pieces that come close to the lens fade instead of covering the view, a passed gate's effect
// stays a small part of the screen, and the blob is there from the level's first frame.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/content/camera_fade.h"
#include "app/scene/autopilot.h"
#include "app/scene/game_scene.h"
#include "engine/core/headless.h"
#include "engine/core/random.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/platform/data_folder.h"
#include "engine/services/services.h"
#include "level/generate_level.h"
#include "player/player.h"
#include "support/temp_dir.h"

namespace {

constexpr int kWidth = 540, kHeight = 960;

// Share of the screen that a renderer's box covers, times how opaque it is drawn. Corners behind
// the lens are brought forward onto a plane just in front of it, so a box reaching past the lens
// spreads to the screen's edge on its side.
float Coverage(const engine::Camera& camera, const engine::MeshRenderer& mr) {
  if (!mr.enabled || !mr.gameObject().ActiveInHierarchy()) return 0.f;
  const auto* filter = mr.gameObject().GetComponent<engine::MeshFilter>();
  if (!filter || !filter->mesh) return 0.f;
  const float alpha = mr.material().MainColor().a;
  if (alpha < 0.02f) return 0.f;
  const engine::Bounds& b = filter->mesh->bounds;
  const engine::Mat4 view = camera.WorldToCameraMatrix();
  const engine::Mat4 back = glm::inverse(view);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  int behind = 0;
  for (int corner = 0; corner < 8; ++corner) {
    const engine::Vec3 local =
        b.center + engine::Vec3{corner & 1 ? 1.f : -1.f, corner & 2 ? 1.f : -1.f, corner & 4 ? 1.f : -1.f} * b.extents;
    engine::Vec4 c = view * engine::Vec4(mr.transform().TransformPoint(local), 1.f);
    if (c.z < 0.05f) {
      ++behind;
      c.z = 0.05f;
    }
    const engine::Vec3 p = camera.WorldToScreenPoint(engine::Vec3(back * c), kWidth, kHeight);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  if (behind == 8) return 0.f;
  const float w = std::clamp(x1, 0.f, float(kWidth)) - std::clamp(x0, 0.f, float(kWidth));
  const float h = std::clamp(y1, 0.f, float(kHeight)) - std::clamp(y0, 0.f, float(kHeight));
  return alpha * w * h / float(kWidth * kHeight);
}

struct Played {
  int effectFrames = 0;
  float worstEffect = 0.f;  // largest coverage of a playing gate effect
  float worstNearby = 0.f;  // largest coverage of any fading object within reach of the lens
  bool blobAtFirstFrame = false;
};

Played Play(int seed, const std::string& dataDir) {
  engine::DataFolder::Set(dataDir);
  engine::Random::Seed(static_cast<uint64_t>(seed));
  Played out;
  {
    engine::Scene scene;
    scene.screen.width = kWidth;
    scene.screen.height = kHeight;
    scene.screen.SetResolution(kWidth, kHeight);
    GameScene game = BuildGameScene(scene, Tuning{});
    scene.CreateObject("Autopilot")->AddComponent<Autopilot>()->game = &game;
    bool ended = false;
    game.player->onEndLevel.Add([&](bool) { ended = true; });
    engine::HeadlessRunner run(scene, 1.f / 60.f);
    run.Frame();
    run.Frame();
    out.blobAtFirstFrame = !game.player->gameJelly.empty();
    for (int frame = 0; frame < 90 * 60 && !ended; ++frame) {
      run.Frame();
      const engine::Camera* camera = engine::Camera::Main(scene);
      const engine::Vec3 eye = camera->transform().Position();
      for (const auto& ref : game.generateLevel->GameEnemyFrame()) {
        const EnemyFrame* gate = ref.Get();
        if (!gate || !gate->IsAnimEffect()) continue;
        ++out.effectFrames;
        for (const engine::Transform* part : {gate->lCube2, gate->RCube2, gate->TCube2})
          if (const auto* mr = part->gameObject().GetComponent<engine::MeshRenderer>())
            out.worstEffect = std::max(out.worstEffect, Coverage(*camera, *mr));
      }
      // Anything that fades and has come within two units of the lens.
      for (const auto& object : scene.Objects()) {
        auto* marker = object->GetComponent<content::FadeNearCamera>();
        if (!marker || !object->ActiveInHierarchy()) continue;
        if (marker->faded.empty()) marker->Collect();
        for (const auto& f : marker->faded)
          if (glm::length(f.renderer->transform().Position() - eye) < 2.f)
            out.worstNearby = std::max(out.worstNearby, Coverage(*camera, *f.renderer));
      }
    }
  }
  engine::Services::Get().Reset();
  return out;
}

TEST(CameraView, NearThingsFadeAndAPassedGateStaysSmallOnScreen) {
  TempDir dir;
  int effectFrames = 0;
  for (int seed = 1; seed <= 2; ++seed) {
    const Played p = Play(seed, dir.Path());
    EXPECT_TRUE(p.blobAtFirstFrame) << "seed " << seed;
    EXPECT_LE(p.worstEffect, 0.12f) << "seed " << seed << ": a gate's pass effect covers that share of the view";
    EXPECT_LE(p.worstNearby, 0.1f) << "seed " << seed << ": something at the lens covers that share of the view";
    effectFrames += p.effectFrames;
  }
  EXPECT_GT(effectFrames, 0) << "the runs pass gates";
}

}  // namespace
