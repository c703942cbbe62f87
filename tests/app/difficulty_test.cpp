#include "app/scene/difficulty.h"

#include <gtest/gtest.h>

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
