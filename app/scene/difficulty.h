#pragma once
// The values that make a level harder as its number grows: the blob's speed, the number of
// road groups, how close and how often obstacle rows stand, and how close the gates are.
// The generator and the blob take them as they are; only their choice depends on the level.
#include "app/tuning.h"

class GenerateLevel;
class Player;

struct LevelDifficulty {
  float forwardSpeed = 0.f;
  int countGroup = 0;
  float firstEnemyDistance = 0.f;  // along the road from the blob's start
  float enemySpacing = 1.f;
  int pairThreshold = 5;
  float gateSpacing = 10.f;
};

// The values of level `level` (levels below 1 count as 1).
LevelDifficulty DifficultyForLevel(const Tuning& tuning, int level);

// Sets them on the generator and the blob, before the level's road is built.
void ApplyDifficulty(const LevelDifficulty& d, GenerateLevel& generator, Player& player);
