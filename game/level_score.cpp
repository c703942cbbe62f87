#include "game/level_score.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

LevelScore ScoreLevel(const LevelOutcome& o, const ScoreRules& rules) {
  LevelScore score;
  if (o.success) {
    const bool everyGate = o.gatesClean >= o.gates;
    const bool enoughPickups = static_cast<float>(o.pickupsCaught) >=
                               rules.starPickupShare * static_cast<float>(o.pickupsPlaced) - 1e-4f;
    score.earned = {true, o.piecesLost <= rules.starMaxLosses, everyGate && enoughPickups};
    score.stars = static_cast<int>(std::count(score.earned.begin(), score.earned.end(), true));
  }
  long long coins = static_cast<long long>(std::max(o.pickupsCaught, 0)) * rules.coinsPerPickup +
                    static_cast<long long>(std::max(o.gatesClean, 0)) * rules.coinsPerPerfect +
                    static_cast<long long>(std::max(o.nearMisses, 0)) * rules.coinsPerNearMiss;
  if (o.success) coins += rules.coinsPerWin + static_cast<long long>(score.stars) * rules.coinsPerStar;
  score.streakBonus = std::clamp(static_cast<float>(o.bestStreak) * rules.streakBonusStep, 0.f, rules.streakBonusMax);
  const double total = std::round(static_cast<double>(std::max(coins, 0LL)) * (1.0 + score.streakBonus));
  score.coins = static_cast<int>(std::min(total, 1e9));
  return score;
}

std::array<std::string, 3> StarRuleTexts(const ScoreRules& rules) {
  const int share = static_cast<int>(std::lround(rules.starPickupShare * 100.f));
  const std::string keep = rules.starMaxLosses <= 0 ? std::string("Lose no piece")
                           : rules.starMaxLosses == 1
                               ? std::string("Lose at most 1 piece")
                               : fmt::format("Lose at most {} pieces", rules.starMaxLosses);
  const std::string pickups = share >= 100 ? std::string("every pickup") : fmt::format("{}% of the pickups", share);
  return {"Reach the finish", keep, "Every gate clean, " + pickups};
}
