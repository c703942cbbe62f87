// Seated pieces hang on their slots by springs: a jolt of the blob makes them lag and settle,
// never farther than their reach, the same way every time; switched off, they sit still.
#include <gtest/gtest.h>

#include <vector>

#include "app/content/blob.h"
#include "app/tuning.h"
#include "engine/core/headless.h"
#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "player/jelly_wobble.h"
#include "player/player.h"

namespace {

// Seats the blob's pieces on a straight road, then jolts the blob sideways for a few frames and
// lets it stand. Returns the pieces' largest offset from their slots at every frame.
std::vector<float> JoltAndSettle(const Tuning& tuning) {
  engine::Scene scene;
  engine::PhysicsWorld::Of(scene);
  engine::HeadlessRunner run(scene, 1.f / 60.f);
  Player* player = content::BuildBlob(scene, tuning, nullptr);
  player->Initialize({{0.f, 0.f, 0.f}, {0.f, 0.f, 100.f}});
  run.Frames(60);
  std::vector<float> largest;
  for (int frame = 0; frame < 150; ++frame) {
    if (frame < 6) player->transform().SetPosition(player->transform().Position() + engine::Vec3{0.08f, 0.f, 0.f});
    run.Frame();
    float most = 0.f;
    for (const auto& ref : player->gameJelly)
      if (const Jelly* piece = ref.Get()) most = std::max(most, glm::length(piece->jellyT->LocalPosition()));
    largest.push_back(most);
  }
  return largest;
}

TEST(JellyWobble, AJoltMakesThePiecesLagWithinReachAndSettle) {
  const Tuning tuning;
  const std::vector<float> offsets = JoltAndSettle(tuning);
  const float peak = *std::max_element(offsets.begin(), offsets.end());
  EXPECT_GT(peak, tuning.springReach * 0.3f) << "the pieces lag behind the jolt";
  EXPECT_LE(peak, tuning.springReach * 1.0001f) << "and stay within their slots' reach";
  // Overshoot: after the first peak the offset falls and rises again before it settles.
  const size_t first = static_cast<size_t>(std::max_element(offsets.begin(), offsets.begin() + 20) - offsets.begin());
  const auto trough = std::min_element(offsets.begin() + static_cast<long>(first), offsets.begin() + 60);
  EXPECT_GT(*std::max_element(trough, offsets.begin() + 90), *trough + 1e-3f) << "the pieces swing back";
  EXPECT_LT(offsets.back(), 1e-3f) << "and come to rest on their slots";
  EXPECT_EQ(JoltAndSettle(tuning), offsets) << "the same frames give the same wobble";
}

TEST(JellyWobble, SwitchedOffThePiecesSitOnTheirSlots) {
  Tuning tuning;
  tuning.jellySprings = false;
  for (float offset : JoltAndSettle(tuning)) ASSERT_EQ(offset, 0.f);
}

}  // namespace
