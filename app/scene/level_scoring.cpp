/*
 * Turns a level's counts into stars and coins, stores them and animates the result card.
 * LateUpdate notices the start of play and resets the counts; skill moves and lost pieces then
 * drive the streak. The end event joins these with the HUD status's figures, scores them, saves
 * and prepares the card, which LateUpdate counts up until play starts again. HudStatus::Connect
 * must run before Connect here, as the end handlers depend on their order.
 */
#include "app/scene/level_scoring.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "app/content/result_card.h"
#include "app/scene/hud_status.h"
#include "engine/core/scene.h"
#include "game/convert_format.h"
#include "game/game_logic.h"
#include "game/progress_store.h"
#include "game/save_system.h"
#include "level/generate_level.h"
#include "player/player.h"

void LevelScoring::Connect() {
  game->onPieceLost->Add([this] {
    if (game->gameLogic->isGame) streak_ = 0;
  });
  // After the HUD status's handler, so the level's figures are complete.
  game->player->onEndLevel.Add([this](bool success) { Ended(success); });
  const auto texts = StarRuleTexts(rules);
  for (int i = 0; i < 3; ++i) game->hud->ruleTexts[i]->text = texts[i];
}

void LevelScoring::Began() {
  current_ = LevelOutcome{};
  current_.pickupsPlaced = static_cast<int>(game->generateLevel->GameJelly().size());
  streak_ = 0;
  scored_ = false;
}

// The best streak outlives a loss: three moves, a lost piece and two more moves leave streak_ at 2
// and bestStreak at 3.
void LevelScoring::Move() {
  ++streak_;
  current_.bestStreak = std::max(current_.bestStreak, streak_);
}

void LevelScoring::CountNearMiss() {
  if (!game->gameLogic->isGame) return;
  ++current_.nearMisses;
  Move();
}

void LevelScoring::CountPerfectGate() {
  if (!game->gameLogic->isGame) return;
  Move();
}

void LevelScoring::Ended(bool success) {
  const LevelFigures& f = game->hudStatus->Figures();
  // The copy brings the placed pickups, near misses and best streak; the remaining counts come
  // from the HUD status.
  outcome_ = current_;
  outcome_.success = success;
  outcome_.piecesLost = f.piecesLost;
  outcome_.gates = f.gates;
  outcome_.gatesClean = f.gatesPassed;
  outcome_.pickupsCaught = f.pickups;
  score_ = ScoreLevel(outcome_, rules);
  scored_ = true;
  shownFor_ = 0.f;

  if (SaveSystem* store = SaveSystem::ins) {
    // Added in 64 bits so the sum cannot overflow before the clamp: 2147483600 plus 100 is stored
    // as 2147483647.
    const long long money = static_cast<long long>(store->save.money) + score_.coins;
    store->save.money = static_cast<int32_t>(std::clamp(money, 0LL, static_cast<long long>(INT32_MAX)));
    store->SaveJson();
  }
  if (ProgressStore* progress = ProgressStore::ins)
    if (progress->progress.RecordStars(game->gameLogic->Level(), score_.stars)) progress->Save();
  // Comes after RecordStars, so the best read from the store already takes in this result.
  ShowCard();
}

void LevelScoring::ShowCard() {
  content::Hud& hud = *game->hud;
  const int best = ProgressStore::ins ? ProgressStore::ins->progress.Stars(game->gameLogic->Level()) : score_.stars;
  for (int i = 0; i < 3; ++i) {
    hud.stars[i]->color = content::StarUnlit();
    hud.ruleStars[i]->color = score_.earned[i] ? content::StarLit() : content::StarUnlit();
  }
  // Appends to the text HudStatus::Ended has just assigned; in the opposite order this line would
  // be overwritten.
  hud.successStats->text += best > score_.stars ? fmt::format("\nBest: {} stars", best) : "";
}

void LevelScoring::LateUpdate() {
  GameLogic& logic = *game->gameLogic;
  content::Hud& hud = *game->hud;
  if (logic.isGame && !wasGame_) Began();
  wasGame_ = logic.isGame;

  const int money = SaveSystem::ins ? SaveSystem::ins->save.money : 0;
  hud.walletText->text = logic.isGame ? "" : fmt::format("Coins {}", ConvertFormat::Money(static_cast<float>(money)));
  if (!scored_ || logic.isGame) {
    hud.successCoins->text = hud.failureCoins->text = "";
    return;
  }
  // Counted in real time: the card counts even while the game's time stands still.
  shownFor_ += scene().time.unscaledDeltaTime;
  // A duration of zero or less shows the full amount at once. Halfway through, 51 coins show as
  // 26, since the next line rounds to the nearest.
  const float t = countUpSeconds > 0.f ? std::min(shownFor_ / countUpSeconds, 1.f) : 1.f;
  const int shown = static_cast<int>(static_cast<float>(score_.coins) * t + 0.5f);
  std::string text =
      fmt::format("+{} {}", ConvertFormat::Money(static_cast<float>(shown)), shown == 1 ? "coin" : "coins");
  if (score_.streakBonus > 0.f && t >= 1.f)
    text += fmt::format("  (streak +{}%)", static_cast<int>(score_.streakBonus * 100.f + 0.5f));
  hud.successCoins->text = hud.failureCoins->text = text;
  for (int i = 0; i < 3; ++i) {
    // Each star has a fixed slot, at 0.25, 0.5 and 0.75 s by default, so an unearned one leaves a
    // pause.
    const bool lit = score_.earned[i] && shownFor_ >= starStepSeconds * static_cast<float>(i + 1);
    hud.stars[i]->color = lit ? content::StarLit() : content::StarUnlit();
  }
}
