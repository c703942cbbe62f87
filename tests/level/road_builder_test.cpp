#include <gtest/gtest.h>

#include "engine/core/error.h"
#include "engine/core/random.h"
#include "level_templates.h"
#include "support/expect_near.h"

using engine::Vec3;
using level_test::LevelScene;

namespace {

std::vector<TypeSegment> Types(const GenerateLevel& level) {
  std::vector<TypeSegment> out;
  for (const auto& s : level.GameRoadSegments()) out.push_back(s->typeSegment);
  return out;
}

bool IsTurn(TypeSegment t) {
  return t == TypeSegment::Left || t == TypeSegment::LeftDown || t == TypeSegment::Right || t == TypeSegment::RightDown;
}
bool IsLeft(TypeSegment t) { return t == TypeSegment::Left || t == TypeSegment::LeftDown; }
bool IsDownhill(TypeSegment t) {
  return t == TypeSegment::ForwardDown || t == TypeSegment::LeftDown || t == TypeSegment::RightDown;
}

}  // namespace

TEST(RoadBuilder, NoGroupsGivesStartAndFinishOnly) {
  LevelScene s;
  s.Groups(0, 4, 100);
  engine::Random::Seed(1);
  s.level->CreateLevel();
  EXPECT_EQ(Types(*s.level), (std::vector<TypeSegment>{TypeSegment::Start, TypeSegment::Finish}));
  EXPECT_TRUE(s.level->IdPointSegment().empty());
  EXPECT_TRUE(s.level->GameReSkin().empty());
  // The start's two points and the finish's points except its last one.
  ASSERT_EQ(s.level->roadPoints.size(), 4u);
  ExpectNear(s.level->roadPoints[0], {0, 0, 0});
  ExpectNear(s.level->roadPoints[1], {0, 0, 10});
  ExpectNear(s.level->roadPoints[3], {0, 0, 20});
}

TEST(RoadBuilder, FixedBoundsGiveExactGroupsAndTurnSpacing) {
  LevelScene s;
  s.Groups(3, 5, 2);  // five pieces per group, a turn after every two straight pieces
  for (uint64_t seed : {1u, 2u, 3u}) {
    engine::Random::Seed(seed);
    s.level->CreateLevel();
    const auto types = Types(*s.level);
    ASSERT_EQ(types.size(), 17u);
    EXPECT_EQ(types.front(), TypeSegment::Start);
    EXPECT_EQ(types.back(), TypeSegment::Finish);
    EXPECT_EQ(s.level->IdPointSegment(), (std::vector<int>{5, 10, 15}));
    // The straight run is counted from the start of the road across group boundaries.
    for (size_t i = 1; i <= 15; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(IsTurn(types[i]), i % 3 == 0);
      const bool downhillGroup = (i - 1) / 5 == 1;
      EXPECT_EQ(IsDownhill(types[i]), downhillGroup);
    }
  }
}

TEST(RoadBuilder, TurnsNeverGoThreeTimesToOneSideNorStartWithTwoRights) {
  LevelScene s;
  s.Groups(2, 12, 0);  // every piece is a turn
  int lefts = 0, turns = 0;
  for (uint64_t seed = 0; seed < 200; ++seed) {
    engine::Random::Seed(seed);
    s.level->CreateLevel();
    std::vector<bool> side;
    for (TypeSegment t : Types(*s.level))
      if (IsTurn(t)) side.push_back(IsLeft(t));
    ASSERT_EQ(side.size(), 24u);
    EXPECT_FALSE(!side[0] && !side[1]) << "seed " << seed;
    for (size_t i = 2; i < side.size(); ++i)
      EXPECT_FALSE(side[i] == side[i - 1] && side[i] == side[i - 2]) << "seed " << seed << " turn " << i;
    for (bool l : side) lefts += l;
    turns += static_cast<int>(side.size());
  }
  // Both sides occur; the rule shifts the one-in-three left share upwards.
  EXPECT_GT(lefts, turns / 3);
  EXPECT_LT(lefts, turns * 2 / 3);
}

TEST(RoadBuilder, PlacesEachPieceAtThePreviousPiecesLastPoint) {
  LevelScene s;
  s.Groups(2, 6, 1);  // straight and turn pieces alternate, level then downhill
  engine::Random::Seed(5);
  s.level->CreateLevel();
  const auto& pieces = s.level->GameRoadSegments();
  const RoadSegment& first = *pieces[0];
  ExpectNear(first.segmentT->Position(), {0, 0, 0});
  ExpectNear(first.segmentT->Forward(), {0, 1, 0});  // the piece's own frame: up along +z, road along +y
  ExpectNear(first.segmentT->Up(), {0, 0, 1});
  for (size_t i = 1; i < pieces.size(); ++i) {
    SCOPED_TRACE(i);
    const RoadSegment& prev = *pieces[i - 1];
    const RoadSegment& seg = *pieces[i];
    EXPECT_TRUE(seg.gameObject().ActiveSelf());
    ExpectNear(seg.segmentT->Position(), prev.GetPoints().back());
    const engine::Quat a = seg.segmentT->Rotation(), b = prev.parentPoints->Children().back()->Rotation();
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-5f);
    EXPECT_EQ(seg.startIndex, prev.endIndex);
    EXPECT_EQ(seg.endIndex - seg.startIndex, static_cast<float>(seg.GetPoints().size()));
    // Level pieces keep the height, downhill pieces drop 2 units each.
    const float drop = prev.segmentT->Position().y - seg.segmentT->Position().y;
    EXPECT_NEAR(drop, IsDownhill(prev.typeSegment) ? 2.f : 0.f, 1e-4f);
  }
  // Turns bend the road: a right turn sends it towards +x, a left one towards -x.
  const RoadSegment& firstTurn = *pieces[2];
  const Vec3 heading = firstTurn.GetPoints().back() - firstTurn.GetPoints().front();
  EXPECT_NEAR(std::abs(heading.x), 5.f, 1e-4f);
  EXPECT_EQ(heading.x > 0, firstTurn.typeSegment == TypeSegment::Right);
}

TEST(RoadBuilder, SharedJointsAppearOnceAndTheFinishEndIsDropped) {
  LevelScene s(true);
  s.Groups(2, 3, 1);
  engine::Random::Seed(9);
  s.level->CreateLevel();
  const auto& pieces = s.level->GameRoadSegments();
  const auto& road = s.level->roadPoints;
  // Start: 2 points; the pieces between 3 and the finish 4, one of them shared with the
  // piece before; the finish's last point is left out.
  const size_t middle = pieces.size() - 2;
  EXPECT_EQ(pieces.back()->endIndex, static_cast<float>(2 + 3 * middle + 4));
  EXPECT_EQ(road.size(), 2 + 2 * middle + 3 - 1);
  for (size_t i = 1; i < road.size(); ++i) EXPECT_GT(glm::distance(road[i - 1], road[i]), 1e-3f) << i;
  // The last road point is the finish's second-to-last path point.
  const auto finish = pieces.back()->GetPoints();
  ExpectNear(road.back(), finish[finish.size() - 2]);
}

TEST(RoadBuilder, FogBandFollowsEachPiecesHeight) {
  LevelScene s;
  s.Groups(2, 2, 100);
  s.level->roadParent->SetPosition({0, 20, 0});
  engine::Random::Seed(3);
  s.level->CreateLevel();
  for (const auto& seg : s.level->GameRoadSegments()) {
    const float y = seg->segmentT->Position().y;
    for (const engine::MeshRenderer* mr : seg->segmentMr) {
      ASSERT_EQ(mr->materials.size(), 2u);
      for (const engine::Material& m : mr->materials) {
        EXPECT_FLOAT_EQ(m.GetFloat("_FogMinHeight"), y - 12.5f);
        EXPECT_FLOAT_EQ(m.GetFloat("_FogMaxHeight"), y - 7.5f);
      }
    }
  }
  const engine::Material& start = s.level->GameRoadSegments()[0]->segmentMr[0]->material();
  EXPECT_FLOAT_EQ(start.GetFloat("_FogMinHeight"), 7.5f);
  EXPECT_FLOAT_EQ(start.GetFloat("_FogMaxHeight"), 12.5f);
}

TEST(RoadBuilder, ANewLevelReplacesTheOldRoad) {
  LevelScene s;
  s.Groups(2, 3, 100);
  engine::Random::Seed(4);
  s.level->CreateLevel();
  std::vector<engine::Ref<RoadSegment>> old = s.level->GameRoadSegments();
  const size_t roadChildren = static_cast<size_t>(s.level->roadParent->ChildCount());
  s.level->CreateLevel();
  for (const auto& piece : old) EXPECT_FALSE(piece);
  EXPECT_EQ(static_cast<size_t>(s.level->roadParent->ChildCount()), roadChildren);

  // While playing, the old pieces go at the end of the frame.
  s.scene.playing = true;
  old = s.level->GameRoadSegments();
  s.level->CreateLevel();
  for (const auto& piece : old) EXPECT_TRUE(piece && piece->gameObject().IsDestroyed());
  s.scene.Step(0.02f);
  for (const auto& piece : old) EXPECT_FALSE(piece);
}

TEST(RoadBuilder, AMissingTemplateIsRefusedAndKeepsTheCurrentRoad) {
  LevelScene s;
  engine::Random::Seed(4);
  s.level->CreateLevel();
  const auto points = s.level->roadPoints;
  const auto pieces = s.level->GameRoadSegments();
  s.level->roadSegments.rightDown = nullptr;
  try {
    s.level->CreateLevel();
    FAIL() << "a level without its rightDown template was built";
  } catch (const engine::Error& e) {
    EXPECT_NE(std::string(e.what()).find("rightDown"), std::string::npos);
  }
  EXPECT_EQ(s.level->roadPoints, points);
  for (const auto& piece : pieces) EXPECT_TRUE(piece);
}
