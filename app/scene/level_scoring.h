#pragma once
// Scores every ended level: its stars (the best of each level kept in the progress store) and
// its coins (added to the money of the level record), and shows them on the result cards: the
// stars light one after another, the coins count up, and the wallet shows on the start screen.
#include "app/scene/game_scene.h"
#include "engine/core/component.h"
#include "game/level_score.h"

class LevelScoring : public engine::Component {
 public:
  GameScene* game = nullptr;
  ScoreRules rules;
  float countUpSeconds = 1.2f;    // the card's coin count takes this long
  float starStepSeconds = 0.25f;  // between one star lighting and the next

  // Connects to the game's events; call once the scene, the HUD status included, is built.
  void Connect();
  void LateUpdate() override;

  // Skill moves of the level in play: each adds to the streak; a lost piece ends it.
  void CountNearMiss();
  void CountPerfectGate();
  int Streak() const { return streak_; }

  const LevelOutcome& LastOutcome() const { return outcome_; }
  const LevelScore& LastScore() const { return score_; }
  bool Scored() const { return scored_; }

 private:
  void Began();
  void Ended(bool success);
  void ShowCard();
  void Move();

  LevelOutcome current_;
  LevelOutcome outcome_;
  LevelScore score_;
  bool scored_ = false;
  bool wasGame_ = false;
  int streak_ = 0;
  float shownFor_ = 0.f;  // seconds the card has been counting
};
