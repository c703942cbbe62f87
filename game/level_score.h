#pragma once
// Stars and coins of an ended level, from what the player did. A won level earns one star
// for the finish, one for keeping the blob (at most `starMaxLosses` pieces lost) and one for
// skill (at least `starGateShare` of the gates passed clean and `starPickupShare` of the
// pickups caught).
// Coins: a win pays coinsPerWin and coinsPerStar for each star; every level pays for the
// pickups caught, the perfect gates and the near misses; the longest streak of clean moves
// raises the total by streakBonusStep per move, up to streakBonusMax.
#include <array>
#include <string>

struct ScoreRules {
  int starMaxLosses = 18;
  float starGateShare = 0.75f;
  float starPickupShare = 0.4f;
  int coinsPerWin = 10;
  int coinsPerStar = 5;
  int coinsPerPickup = 1;
  int coinsPerPerfect = 2;
  int coinsPerNearMiss = 1;
  float streakBonusStep = 0.1f;
  float streakBonusMax = 1.f;
};

struct LevelOutcome {
  bool success = false;
  int piecesLost = 0;
  int gates = 0;
  int gatesClean = 0;  // the perfect gates
  int pickupsPlaced = 0;
  int pickupsCaught = 0;
  int nearMisses = 0;
  int bestStreak = 0;
};

struct LevelScore {
  // Which of the three stars were earned: the finish, the blob kept, skill.
  std::array<bool, 3> earned{};
  int stars = 0;
  int coins = 0;
  float streakBonus = 0.f;  // share added to the coins
};

LevelScore ScoreLevel(const LevelOutcome& outcome, const ScoreRules& rules);

// The rule of each star as the result card shows it.
std::array<std::string, 3> StarRuleTexts(const ScoreRules& rules);
