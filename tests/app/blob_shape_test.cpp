// The shipped blob reads as one jelly: built from any of its slot sets' pieces, with any of them
// missing, its surface is a single piece that fills most of its convex hull.
#include <gtest/gtest.h>

#include <vector>

#include "app/content/blob.h"
#include "app/tuning.h"
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/mesh_shape.h"
#include "metaball/core/metaball_builder.h"
#include "metaball/core/metaball_cell.h"
#include "player/player.h"

namespace {

// The surface of the pieces in `slots` picked by the bits of `mask`, in the slots' model space.
engine::MeshShape SurfaceOf(const std::vector<Slot*>& slots, unsigned mask, float radius, const Tuning& tuning) {
  MetaballCellCluster cluster;
  for (size_t i = 0; i < slots.size(); ++i)
    if (mask >> i & 1u) cluster.AddCell(slots[i]->slotT->LocalPosition(), 0.f, radius);
  std::shared_ptr<engine::Mesh> mesh;
  const auto refused = MetaballBuilder::Instance().CreateMesh(cluster, tuning.powerThreshold, tuning.gridSize,
                                                              {1.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.f, 0.f}, mesh);
  EXPECT_FALSE(refused && !refused->empty()) << *refused;
  return mesh ? engine::MeasureMeshShape(*mesh) : engine::MeshShape{};
}

TEST(BlobShape, EverySetOfSeatedPiecesIsOneRoundBody) {
  // The shape ratio scales the whole blob, which keeps both figures: the model space decides.
  const Tuning tuning;
  engine::Scene scene;
  Player* player = content::BuildBlob(scene, tuning, nullptr);
  const struct {
    const char* name;
    const std::vector<Slot*>& slots;
    float radius;
  } sets[] = {{"blob set", player->blobSlots, tuning.blobBallRadius},
              {"jelly set", player->jellySlots, tuning.jellyBallRadius}};
  for (const auto& set : sets) {
    ASSERT_LE(set.slots.size(), 12u);
    const unsigned all = (1u << set.slots.size()) - 1u;
    for (unsigned mask = 1; mask <= all; ++mask) {
      const engine::MeshShape s = SurfaceOf(set.slots, mask, set.radius, tuning);
      ASSERT_EQ(s.pieces, 1) << set.name << ", pieces 0x" << std::hex << mask;
      ASSERT_GE(s.compactness, mask == all ? 0.95f : 0.85f) << set.name << ", pieces 0x" << std::hex << mask;
    }
  }
}

TEST(BlobShape, TheSpreadOutLayoutOfOldFallsApart) {
  // The measure does see the fault it guards against: balls spaced wider than they reach.
  const Tuning tuning;
  engine::Scene scene;
  Player* player = content::BuildBlob(scene, tuning, nullptr);
  for (Slot* slot : player->blobSlots) slot->slotT->SetLocalPosition(slot->slotT->LocalPosition() * 2.5f);
  // Two pieces at opposite corners of the bottom layer.
  const engine::MeshShape s = SurfaceOf(player->blobSlots, 0b0101u, tuning.blobBallRadius, tuning);
  EXPECT_EQ(s.pieces, 2);
}

}  // namespace

namespace {

TEST(BlobShape, ANewLevelShowsTheWholeBlobAtOnceWhereItStands) {
  // The second level starts far from where the first ended; its pieces must not fly in from there.
  engine::Scene scene;
  engine::PhysicsWorld::Of(scene);
  engine::HeadlessRunner run(scene, 1.f / 60.f);
  engine::LogCapture log;
  Player* player = content::BuildBlob(scene, Tuning{}, nullptr);
  player->Initialize({{0.f, 0.f, 0.f}, {0.f, 0.f, 100.f}});
  run.Frames(30);
  player->Initialize({{400.f, -30.f, 250.f}, {400.f, -30.f, 350.f}});
  run.Frame();
  ASSERT_EQ(player->gameJelly.size(), player->blobSlots.size()) << "every slot has its piece from the first frame";
  for (const auto& ref : player->gameJelly)
    EXPECT_LT(glm::length(ref.Get()->jellyT->Position() - player->transform().Position()), 1.5f);
  run.Frames(20);
  EXPECT_FALSE(log.Contains("MetaballError"));
}

}  // namespace
