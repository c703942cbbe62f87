/*
 * Turns the counts of an ended level into stars and coins, and words the star rules for display.
 * Both functions keep no state, so the texts match the scoring as long as the caller passes the
 * same rules to each. Stars are settled before coins because a win pays for each star, and the
 * streak bonus then scales the whole sum.
 */
#include "game/level_score.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

LevelScore ScoreLevel(const LevelOutcome& o, const ScoreRules& rules) {
  LevelScore score;
  if (o.success) {
    // The small tolerance keeps float rounding from denying an exact share. Of 10 gates at 0.75, 8
    // clean pass and 7 do not; with none placed the share is met, so a level without gates can
    // still give the skill star.
    auto atLeast = [](int got, float share, int of) {
      return static_cast<float>(got) >= share * static_cast<float>(of) - 1e-4f;
    };
    const bool gates = atLeast(o.gatesClean, rules.starGateShare, o.gates);
    const bool pickups = atLeast(o.pickupsCaught, rules.starPickupShare, o.pickupsPlaced);
    score.earned = {true, o.piecesLost <= rules.starMaxLosses, gates && pickups};
    score.stars = static_cast<int>(std::count(score.earned.begin(), score.earned.end(), true));
  }
  // Each product is widened before multiplying so large counts do not overflow int; negative
  // counts pay nothing.
  long long coins = static_cast<long long>(std::max(o.pickupsCaught, 0)) * rules.coinsPerPickup +
                    static_cast<long long>(std::max(o.gatesClean, 0)) * rules.coinsPerPerfect +
                    static_cast<long long>(std::max(o.nearMisses, 0)) * rules.coinsPerNearMiss;
  if (o.success) coins += rules.coinsPerWin + static_cast<long long>(score.stars) * rules.coinsPerStar;
  score.streakBonus = std::clamp(static_cast<float>(o.bestStreak) * rules.streakBonusStep, 0.f, rules.streakBonusMax);
  // A win with 12 pickups, 5 clean gates, 3 near misses, 2 stars and a streak of 4 gives 25 + 20 =
  // 45 coins, times 1.4 = 63 under the default rules.
  const double total = std::round(static_cast<double>(std::max(coins, 0LL)) * (1.0 + score.streakBonus));
  // Capped while still a double, since converting a value beyond int's range is undefined.
  score.coins = static_cast<int>(std::min(total, 1e9));
  return score;
}

std::array<std::string, 3> StarRuleTexts(const ScoreRules& rules) {
  auto percent = [](float share) { return static_cast<int>(std::lround(share * 100.f)); };
  const std::string keep = rules.starMaxLosses <= 0   ? std::string("Lose no piece")
                           : rules.starMaxLosses == 1 ? std::string("Lose at most 1 piece")
                                                      : fmt::format("Lose at most {} pieces", rules.starMaxLosses);
  const std::string gates = percent(rules.starGateShare) >= 100
                                ? std::string("Every gate clean")
                                : fmt::format("{}% of gates clean", percent(rules.starGateShare));
  const std::string pickups = percent(rules.starPickupShare) >= 100
                                  ? std::string("every pickup")
                                  : fmt::format("{}% of pickups", percent(rules.starPickupShare));
  return {"Reach the finish", keep, gates + ", " + pickups};
}
