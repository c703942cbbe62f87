#pragma once
// The values that make a level harder as its number grows: the blob's speed, the number of
// road groups, how close and how often obstacle rows stand, and how close the gates are.
// The generator and the blob take them as they are; only their choice depends on the level.
#include "app/tuning.h"

class GenerateLevel;
class Player;

// Every value grows continuously with the level number: a whole-number value that falls
// between two numbers (the group count) is one or the other, drawn with the road, so its mean
// has no steps either.
struct LevelDifficulty {
  float forwardSpeed = 0.f;
  float countGroup = 0.f;
  float firstEnemyDistance = 0.f;  // along the road from the blob's start
  float enemySpacing = 1.f;
  float pairThreshold = 5.f;
  float gateSpacing = 10.f;
};

// The values of level `level` (levels below 1 count as 1).
LevelDifficulty DifficultyForLevel(const Tuning& tuning, int level);

// Sets them on the generator and the blob, before the level's road is built (a fractional
// group count takes one draw of the random source).
void ApplyDifficulty(const LevelDifficulty& d, GenerateLevel& generator, Player& player);
