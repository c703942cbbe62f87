#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "level_templates.h"
#include "track/interpolation_points.h"

using engine::Vec3;
using level_test::LevelScene;

namespace {

// With only straight pieces the level stretch runs along +z from the origin, so an
// object's distance along the road is its z and its lane is -x / 1.4.
int LaneOf(const Vec3& p) { return static_cast<int>(std::lround(-p.x / 1.4f)); }

// Distance along the road where group g ends (the road's first point after the group).
float GroupEnd(const GenerateLevel& level, int g) {
  InterpolationPoints track(level.roadPoints);
  const auto& seg = level.GameRoadSegments()[static_cast<size_t>(level.IdPointSegment()[static_cast<size_t>(g)])];
  return track.pointsLength[std::min(static_cast<size_t>(seg->endIndex), track.pointsLength.size() - 1)];
}

}  // namespace

TEST(Placement, OneGroupHasObstaclesAndAMarkerButNoGate) {
  LevelScene s;
  s.Groups(1, 6, 100);
  engine::Random::Seed(11);
  s.level->CreateLevel();
  const float end = GroupEnd(*s.level, 0);
  EXPECT_NEAR(end, 75.f, 1e-4f);  // start 10, six pieces of 10, the finish's first point 5 in
  EXPECT_TRUE(s.level->GameEnemyFrame().empty());
  ASSERT_EQ(s.level->GameReSkin().size(), 1u);
  const Vec3 marker = s.level->GameReSkin()[0]->transform().Position();
  EXPECT_NEAR(marker.z, end - 2.f, 1e-4f);
  EXPECT_NEAR(s.level->GameReSkin()[0]->transform().Forward().z, 1.f, 1e-5f);
  ASSERT_FALSE(s.level->GameEnemy().empty());
  for (const auto& e : s.level->GameEnemy()) {
    const Vec3 p = e->enemyT->Position();
    EXPECT_GE(p.z, 10.f - 1e-4f);
    EXPECT_LT(p.z, end - 5.f);
    EXPECT_NEAR(std::abs(p.x), 1.4f * static_cast<float>(std::abs(LaneOf(p))), 1e-4f);
    EXPECT_NEAR(e->enemyT->Forward().z, 1.f, 1e-5f);
    EXPECT_FLOAT_EQ(e->enemyMr[0]->material().GetFloat("_FogMinHeight"), p.y - 12.5f);
  }
}

TEST(Placement, ObstaclesAndPickupsWithPickupsOffAndOn) {
  for (bool pickups : {false, true}) {
    SCOPED_TRACE(pickups ? "pickups on" : "pickups off");
    LevelScene s;
    s.Groups(1, 30, 100);
    s.Pickups(pickups);
    for (uint64_t seed = 0; seed < 20; ++seed) {
      engine::Random::Seed(seed);
      s.level->CreateLevel();
      std::vector<float> rows;  // distances of the obstacle rows, in placement order
      int previousLane = 2;
      for (const auto& e : s.level->GameEnemy()) {
        const Vec3 p = e->enemyT->Position();
        const bool sameRow = !rows.empty() && std::abs(rows.back() - p.z) < 1e-3f;
        // With pickups on, an obstacle at the same distance is one placed beside the one
        // before, in another lane.
        if (pickups && sameRow) {
          EXPECT_NE(LaneOf(p), previousLane) << "seed " << seed << " at " << p.z;
        }
        if (!sameRow) rows.push_back(p.z);
        previousLane = LaneOf(p);
        if (e->gameObject().name == "enemy2") {
          EXPECT_EQ(e->enemyAnim->GetFloat("Speed"), LaneOf(p) > 0 ? -1.f : 1.f);
        }
      }
      ASSERT_GE(rows.size(), 2u);
      const auto& jelly = s.level->GameJelly();
      if (!pickups) {
        EXPECT_TRUE(jelly.empty());
        // Without pickups obstacles only advance in steps of 10 from distance 10.
        for (float z : rows) EXPECT_NEAR(z, 10.f * std::round(z / 10.f), 1e-3f);
        continue;
      }
      // Every row ends with the choice of a new obstacle, and each such choice places a
      // pickup; the next row lies 5 to 10 units on, with that pickup floating between.
      ASSERT_EQ(jelly.size(), rows.size());
      for (size_t i = 1; i < rows.size(); ++i) {
        const float gap = rows[i] - rows[i - 1];
        EXPECT_GE(gap, 5.f - 1e-3f);
        EXPECT_LE(gap, 10.f + 1e-3f);
        const Vec3 p = jelly[i - 1]->jellyT->Position();
        EXPECT_GT(p.z, rows[i - 1]);
        EXPECT_LT(p.z, rows[i]);
        EXPECT_NEAR(p.y, 0.5f, 1e-4f);
        EXPECT_TRUE(jelly[i - 1]->jellyGo->ActiveSelf());
        EXPECT_TRUE(jelly[i - 1]->jellyMr->enabled);
      }
    }
  }
}

TEST(Placement, GatesEveryTenUnitsOnTheDownhillGroup) {
  LevelScene s;
  s.Groups(2, 4, 100);
  engine::Random::Seed(21);
  s.level->CreateLevel();
  const float start = GroupEnd(*s.level, 0), end = GroupEnd(*s.level, 1);
  InterpolationPoints track(s.level->roadPoints);
  const auto& gates = s.level->GameEnemyFrame();
  // From 10 units after the level group to 5 units before the downhill group's end.
  const size_t expected = static_cast<size_t>(std::ceil((end - 5.f - (start + 10.f)) / 10.f));
  ASSERT_EQ(gates.size(), expected);
  ASSERT_EQ(expected, 3u);
  for (size_t i = 0; i < gates.size(); ++i) {
    const EnemyFrame& g = *gates[i];
    Vec3 dir;
    EXPECT_LT(glm::distance(g.enemyT->Position(), track.GetPosition(start + 10.f + 10.f * static_cast<float>(i), dir)),
              1e-3f);
    if (i > 0) {
      EXPECT_NEAR(glm::distance(g.enemyT->Position(), gates[i - 1]->enemyT->Position()), 10.f, 1e-3f);
    }
    EXPECT_LT(glm::distance(g.enemyT->Forward(), -dir), 1e-4f);
    EXPECT_EQ(g.Thickness(), 0.4f);
    EXPECT_EQ(g.Volume(), 1.f);
    EXPECT_GE(g.Ratio(), 0.5f);
    EXPECT_LE(g.Ratio(), 2.f);
    for (const engine::MeshRenderer* mr : g.enemyMr)
      EXPECT_FLOAT_EQ(mr->material().GetFloat("_FogMaxHeight"), g.enemyT->Position().y - 7.5f);
  }
  EXPECT_EQ(s.level->GameReSkin().size(), 2u);
  // No obstacles on the downhill group.
  for (const auto& e : s.level->GameEnemy()) EXPECT_LT(e->enemyT->Position().z, start);
}

TEST(Placement, ADownhillGroupTooShortGetsNoGate) {
  LevelScene s;
  s.Groups(2, 1, 100);  // the downhill group is one 10-unit piece
  engine::Random::Seed(2);
  s.level->CreateLevel();
  EXPECT_LE(GroupEnd(*s.level, 1) - GroupEnd(*s.level, 0), 15.f);
  EXPECT_TRUE(s.level->GameEnemyFrame().empty());
  EXPECT_EQ(s.level->GameReSkin().size(), 2u);
}

TEST(Placement, StopsWhenTheFollowPointIsWithinTenUnitsOfTheEnd) {
  // No pieces in the group: the start (10 long) and then the finish, whose first point is
  // 6 units in. The group ends at 16, so an obstacle would fit at 10; whether it is placed
  // depends only on how far the road goes on after it.
  for (float last : {7.f, 18.f}) {
    SCOPED_TRACE(last);
    LevelScene s;
    s.level->roadSegments.finish =
        level_test::Piece(TypeSegment::Finish, {{{0, 6, 0}, {0, last, 0}, {0, last + 1.f, 0}}});
    s.Groups(1, 0, 100);
    engine::Random::Seed(8);
    s.level->CreateLevel();
    InterpolationPoints track(s.level->roadPoints);
    EXPECT_NEAR(GroupEnd(*s.level, 0), 16.f, 1e-4f);
    EXPECT_EQ(s.level->GameEnemy().empty(), track.Length() - 10.f <= 10.f);
    EXPECT_EQ(s.level->GameReSkin().size(), 1u);  // markers go on every group regardless
  }
}

TEST(Placement, ForwardsVolumeAndShapeToTheGates) {
  LevelScene s;
  s.Groups(2, 4, 100);
  engine::Random::Seed(21);
  s.level->CreateLevel();
  const auto gates = s.level->GameEnemyFrame();
  ASSERT_EQ(gates.size(), 3u);
  EXPECT_EQ(s.level->CurrentEnemyFrame(), 0);
  EXPECT_FALSE(s.level->IsEnd());

  // Only gates still active follow the blob's volume.
  gates[0]->isActive = false;
  s.level->SetVolume(1.5f);
  EXPECT_EQ(gates[0]->Volume(), 1.f);
  EXPECT_EQ(gates[1]->Volume(), 1.5f);
  EXPECT_EQ(gates[2]->Volume(), 1.5f);
  gates[0]->isActive = true;

  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Reaching the exit zone (or switching to jelly mode) shows the current preview box.
    s.level->ActiveCubeFrame(true);
    EXPECT_TRUE(gates[static_cast<size_t>(i)]->cubeAnim->GetBool("isActive"));
    s.level->SetVolumeRatio(1.2f, 1.5f);
    EXPECT_EQ(gates[static_cast<size_t>(i)]->cubeT->LocalScale().y, 1.2f * 1.5f);
    // Entering the gate: the player freezes it, its preview goes off, the next one is current.
    gates[static_cast<size_t>(i)]->isActive = false;
    s.level->ActiveCubeFrame(false);
    EXPECT_FALSE(gates[static_cast<size_t>(i)]->cubeAnim->GetBool("isActive"));
    EXPECT_EQ(s.level->CurrentEnemyFrame(), std::min(i + 1, 2));
  }
  EXPECT_TRUE(s.level->IsEnd());

  // After the last gate nothing changes any more.
  const Vec3 preview = gates[2]->cubeT->LocalScale();
  s.level->ActiveCubeFrame(true);
  s.level->ActiveCubeFrame(false);
  s.level->SetVolumeRatio(2.f, 0.5f);
  for (const auto& g : gates) EXPECT_FALSE(g->cubeAnim->GetBool("isActive"));
  EXPECT_EQ(gates[2]->cubeT->LocalScale(), preview);
  EXPECT_EQ(s.level->CurrentEnemyFrame(), 2);
}

TEST(Placement, ALevelWithoutGatesTakesTheBlobsReportsWithoutChangingAnything) {
  // One group: an obstacle group with its marker and no gate. Entering a "gate" moves the
  // current gate on only while it is below the gate count less one, and marks the end only at
  // that index; with no gates neither holds, so the current gate stays 0 and the end unmarked.
  LevelScene s;
  s.Groups(1, 6, 100);
  s.Pickups(true);
  engine::Random::Seed(1);
  s.level->CreateLevel();
  ASSERT_TRUE(s.level->GameEnemyFrame().empty());
  ASSERT_FALSE(s.level->GameEnemy().empty());
  std::vector<Vec3> before;
  for (const auto& e : s.level->GameEnemy()) before.push_back(e->enemyT->Position());
  const size_t pickups = s.level->GameJelly().size();
  const size_t markers = s.level->GameReSkin().size();
  engine::Random::Seed(99);
  const int nextDraw = engine::Random::Range(0, 1 << 30);
  engine::Random::Seed(99);

  for (bool active : {true, false, false, true}) {
    s.level->ActiveCubeFrame(active);
    EXPECT_EQ(s.level->CurrentEnemyFrame(), 0);
    EXPECT_FALSE(s.level->IsEnd());
  }
  s.level->SetVolumeRatio(1.5f, 0.7f);
  s.level->SetVolume(1.8f);

  EXPECT_EQ(engine::Random::Range(0, 1 << 30), nextDraw) << "the reports draw no random numbers";
  ASSERT_EQ(s.level->GameEnemy().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(s.level->GameEnemy()[i]->enemyT->Position(), before[i]);
  EXPECT_EQ(s.level->GameJelly().size(), pickups);
  EXPECT_EQ(s.level->GameReSkin().size(), markers);
}

TEST(Placement, CollectedPickupsSurviveTheNextLevel) {
  LevelScene s;
  s.Groups(1, 10, 100);
  s.Pickups(true);
  engine::Random::Seed(6);
  s.level->CreateLevel();
  const auto jelly = s.level->GameJelly();
  ASSERT_GE(jelly.size(), 2u);
  const auto obstacles = s.level->GameEnemy();
  const auto markers = s.level->GameReSkin();
  JellyBase* taken = jelly[1].Get();
  s.level->RemoveJelly(taken);
  s.level->RemoveJelly(taken);  // already gone: nothing happens
  EXPECT_EQ(s.level->GameJelly().size(), jelly.size() - 1);
  EXPECT_EQ(s.level->GameJelly()[0], jelly[0]);
  EXPECT_EQ(s.level->GameJelly()[1], jelly[2]);

  s.level->CreateLevel();
  EXPECT_TRUE(jelly[1]);
  EXPECT_FALSE(jelly[0]);
  for (const auto& o : obstacles) EXPECT_FALSE(o);
  for (const auto& m : markers) EXPECT_FALSE(m);
}

// The first row, the steps between rows and the gate spacing follow the generator's values;
// the same seed draws the same choices, so only the distances change.
TEST(Placement, FirstRowRowStepsAndGateSpacingFollowTheirValues) {
  LevelScene s;
  s.Groups(2, 30, 100);
  s.Pickups(true);
  auto rows = [&](float first, float spacing, float gates) {
    s.level->firstEnemyDistance = first;
    s.level->enemySpacing = spacing;
    s.level->gateSpacing = gates;
    engine::Random::Seed(5);
    s.level->CreateLevel();
    std::vector<float> z;
    for (const auto& e : s.level->GameEnemy())
      if (z.empty() || std::abs(z.back() - e->enemyT->Position().z) > 1e-3f) z.push_back(e->enemyT->Position().z);
    return z;
  };
  const std::vector<float> base = rows(10.f, 1.f, 10.f);
  const size_t baseGates = s.level->GameEnemyFrame().size();
  const std::vector<float> moved = rows(30.f, 1.5f, 5.f);
  ASSERT_GE(base.size(), 4u);
  ASSERT_GE(moved.size(), 3u);
  EXPECT_NEAR(base[0], 10.f, 1e-3f);
  EXPECT_NEAR(moved[0], 30.f, 1e-3f);
  for (size_t i = 1; i < std::min<size_t>(4, moved.size()); ++i)
    EXPECT_NEAR(moved[i] - moved[i - 1], 1.5f * (base[i] - base[i - 1]), 1e-2f) << "row " << i;
  const auto& gates = s.level->GameEnemyFrame();
  ASSERT_GE(gates.size(), 2u);
  EXPECT_GT(gates.size(), baseGates);
  EXPECT_NEAR(glm::distance(gates[0]->enemyT->Position(), gates[1]->enemyT->Position()), 5.f, 1e-3f);
}

// Rows of two or more come up only when the pair draw exceeds the threshold: above every
// possible draw there are none.
TEST(Placement, PairThresholdAboveEveryDrawGivesSingleRows) {
  LevelScene s;
  s.Groups(1, 30, 100);
  s.Pickups(true);
  s.level->pairThreshold = 10;
  for (uint64_t seed = 0; seed < 10; ++seed) {
    engine::Random::Seed(seed);
    s.level->CreateLevel();
    std::vector<float> z;
    for (const auto& e : s.level->GameEnemy()) z.push_back(e->enemyT->Position().z);
    for (size_t i = 1; i < z.size(); ++i) EXPECT_GT(std::abs(z[i] - z[i - 1]), 1e-3f) << "seed " << seed;
  }
}
