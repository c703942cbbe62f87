#include "app/scene/difficulty.h"

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "level/generate_level.h"

TEST(Difficulty, RampsFromTheStartValuesToTheEndValuesAndHolds) {
  Tuning t;
  t.forwardSpeed = 6.f;
  t.forwardSpeedEnd = 9.f;
  t.countGroup = 4;
  t.countGroupEnd = 8;
  t.enemySpacingStart = 1.2f;
  t.enemySpacingEnd = 0.8f;
  t.pairThresholdStart = 7;
  t.pairThresholdEnd = 4;
  t.gateSpacingStart = 12.f;
  t.gateSpacingEnd = 8.f;
  t.rampLevels = 11;
  t.rampCurve = 1.f;
  const LevelDifficulty first = DifficultyForLevel(t, 1);
  EXPECT_FLOAT_EQ(first.forwardSpeed, 6.f);
  EXPECT_EQ(first.countGroup, 4);
  EXPECT_FLOAT_EQ(first.enemySpacing, 1.2f);
  EXPECT_EQ(first.pairThreshold, 7);
  EXPECT_FLOAT_EQ(first.gateSpacing, 12.f);
  const LevelDifficulty middle = DifficultyForLevel(t, 6);
  EXPECT_FLOAT_EQ(middle.forwardSpeed, 7.5f);
  EXPECT_EQ(middle.countGroup, 6);
  EXPECT_FLOAT_EQ(middle.gateSpacing, 10.f);
  for (int level : {11, 12, 500}) {
    const LevelDifficulty d = DifficultyForLevel(t, level);
    EXPECT_FLOAT_EQ(d.forwardSpeed, 9.f) << level;
    EXPECT_EQ(d.countGroup, 8) << level;
    EXPECT_EQ(d.pairThreshold, 4) << level;
  }
  // Levels below 1 (a damaged or hand-edited record) play as level 1.
  EXPECT_FLOAT_EQ(DifficultyForLevel(t, -3).forwardSpeed, 6.f);
  // A ramp of one level is at its end at once instead of dividing by zero.
  t.rampLevels = 1;
  EXPECT_FLOAT_EQ(DifficultyForLevel(t, 1).forwardSpeed, 9.f);
}

// The first row stands where the blob gets after firstObstacleTime at that level's speed,
// so a faster level moves it farther out rather than nearer in time.
TEST(Difficulty, FirstRowKeepsItsTimeAtEverySpeed) {
  Tuning t;
  for (int level : {1, 15, 30, 60}) {
    const LevelDifficulty d = DifficultyForLevel(t, level);
    EXPECT_GE(d.firstEnemyDistance / d.forwardSpeed, t.firstObstacleTime) << level;
    EXPECT_GE(d.firstEnemyDistance / d.forwardSpeed, 3.f) << level;
  }
}

// Every value moves by the same step from each level to the next: no level where the game
// suddenly gets harder. The group count and the pair threshold are fractional in between.
TEST(Difficulty, GrowsInEvenStepsWithoutCliffs) {
  Tuning t;
  t.rampLevels = 30;
  t.rampCurve = 1.f;
  t.countGroup = 7;
  t.countGroupEnd = 12;
  t.pairThresholdStart = 6;
  t.pairThresholdEnd = 2;
  auto step = [&](int level, auto member) {
    return DifficultyForLevel(t, level + 1).*member - DifficultyForLevel(t, level).*member;
  };
  for (int level = 1; level < 30; ++level) {
    EXPECT_NEAR(step(level, &LevelDifficulty::countGroup), 5.f / 29.f, 1e-4f) << level;
    EXPECT_NEAR(step(level, &LevelDifficulty::pairThreshold), -4.f / 29.f, 1e-4f) << level;
    EXPECT_GT(step(level, &LevelDifficulty::forwardSpeed), 0.f) << level;
  }
  // A curved ramp climbs faster early, and each step is no larger than the one before.
  t.rampCurve = 0.6f;
  for (int level = 2; level < 30; ++level) {
    EXPECT_GT(step(level, &LevelDifficulty::forwardSpeed), 0.f) << level;
    EXPECT_LE(step(level, &LevelDifficulty::forwardSpeed), step(level - 1, &LevelDifficulty::forwardSpeed) + 1e-5f)
        << level;
  }
}

// Between two whole thresholds the share of pairs lies between theirs; a whole threshold
// draws as it always has (one draw a decision).
TEST(Difficulty, AFractionalPairThresholdMovesTheChanceSmoothly) {
  engine::Scene scene;
  GenerateLevel* level = scene.CreateObject("level")->AddComponent<GenerateLevel>();
  auto share = [&](float threshold) {
    level->pairThreshold = threshold;
    engine::Random::Seed(5);
    int pairs = 0;
    for (int i = 0; i < 22000; ++i) pairs += level->DrawPair() ? 1 : 0;
    return static_cast<float>(pairs) / 22000.f;
  };
  EXPECT_NEAR(share(5.f), 5.f / 11.f, 0.01f);
  EXPECT_NEAR(share(5.25f), 4.75f / 11.f, 0.01f);
  EXPECT_NEAR(share(5.75f), 4.25f / 11.f, 0.01f);
  EXPECT_NEAR(share(6.f), 4.f / 11.f, 0.01f);
  engine::Random::Seed(9);
  const int first = engine::Random::Range(0, 11);
  const int second = engine::Random::Range(0, 11);
  engine::Random::Seed(9);
  level->pairThreshold = 4.f;
  EXPECT_EQ(level->DrawPair(), first > 4);
  EXPECT_EQ(engine::Random::Range(0, 11), second);
}
