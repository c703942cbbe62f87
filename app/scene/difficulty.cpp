#include "app/scene/difficulty.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "level/generate_level.h"
#include "player/player.h"

namespace {

float Mix(float a, float b, float t) { return a + (b - a) * t; }
float Mix(int a, int b, float t) { return Mix(static_cast<float>(a), static_cast<float>(b), t); }

}  // namespace

LevelDifficulty DifficultyForLevel(const Tuning& tuning, int level) {
  // A ramp of one level (or none) is at its end from the first level on.
  const int span = tuning.rampLevels - 1;
  const float linear =
      span < 1 ? 1.f : std::clamp(static_cast<float>(std::max(level, 1) - 1) / static_cast<float>(span), 0.f, 1.f);
  // Below 1 the ramp climbs faster early on: a player meets the first new pressure sooner,
  // and the last levels add less on top of an already hard game.
  const float t = std::pow(linear, tuning.rampCurve);
  LevelDifficulty d;
  d.forwardSpeed = Mix(tuning.forwardSpeed, tuning.forwardSpeedEnd, t);
  d.countGroup = std::max(0.f, Mix(tuning.countGroup, tuning.countGroupEnd, t));
  // The blob starts at distance 0 and runs level ground at forwardSpeed: the first row stands
  // where it arrives after firstObstacleTime, plus its own depth so that it is not touched sooner.
  d.firstEnemyDistance = std::max(0.f, d.forwardSpeed * tuning.firstObstacleTime) + 1.f;
  d.enemySpacing = std::max(0.1f, Mix(tuning.enemySpacingStart, tuning.enemySpacingEnd, t));
  d.pairThreshold = Mix(tuning.pairThresholdStart, tuning.pairThresholdEnd, t);
  d.gateSpacing = std::max(2.f, Mix(tuning.gateSpacingStart, tuning.gateSpacingEnd, t));
  return d;
}

void ApplyDifficulty(const LevelDifficulty& d, GenerateLevel& generator, Player& player) {
  player.forwardSpeed = d.forwardSpeed;
  const float whole = std::floor(d.countGroup);
  generator.countGroup =
      static_cast<int>(whole) + (d.countGroup > whole && engine::Random::Value() < d.countGroup - whole ? 1 : 0);
  generator.firstEnemyDistance = d.firstEnemyDistance;
  generator.enemySpacing = d.enemySpacing;
  generator.pairThreshold = d.pairThreshold;
  generator.gateSpacing = d.gateSpacing;
}
