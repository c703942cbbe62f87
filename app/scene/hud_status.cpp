#include "app/scene/hud_status.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/scene.h"
#include "game/game_logic.h"
#include "game/save_system.h"
#include "level/generate_level.h"
#include "player/player.h"

std::string HudStatus::FiguresText(const LevelFigures& f) {
  return fmt::format("Pickups caught: {}\nGates passed: {} of {}\nPieces lost: {}", f.pickups, f.gatesPassed, f.gates,
                     f.piecesLost);
}

void HudStatus::Connect() {
  content::Hud& hud = *game->hud;
  game->player->onRemoveJelly.Add([this](Jelly*) {
    if (game->gameLogic->isGame) ++figures_.pickups;
  });
  game->onPieceLost->Add([this] {
    if (game->gameLogic->isGame) ++figures_.piecesLost;
  });
  // Runs after the game flow controller's handler, so the card is already on its way in.
  game->player->onEndLevel.Add([this](bool) { Ended(); });
  hud.pauseButton->onClick.Add([this] { Pause(); });
  hud.resumeButton->onClick.Add([this] { Resume(); });
  hud.restartButton->onClick.Add([this] { Restart(); });
  // The store fires this once, at its load, when the save file held no valid record.
  if (game->saveSystem) game->saveSystem->onDamagedRecord.Add([this] { ShowNotice(kDamagedRecordNotice); });
}

void HudStatus::ShowNotice(const std::string& text) {
  content::Hud& hud = *game->hud;
  hud.noticeText->text = text;
  hud.notice->alpha = 1.f;
  hud.notice->gameObject().SetActive(true);
  noticeLeft_ = kNoticeSeconds;
}

void HudStatus::Pause() {
  if (paused_ || !game->gameLogic->isGame) return;
  paused_ = true;
  scene().time.timeScale = 0.f;
  game->hud->pausePanel->SetActive(true);
}

void HudStatus::Resume() {
  if (!paused_) return;
  paused_ = false;
  scene().time.timeScale = 1.f;
  game->hud->pausePanel->SetActive(false);
}

void HudStatus::Restart() {
  Resume();
  game->gameLogic->RestartLevel();
}

void HudStatus::Ended() {
  const std::string text = FiguresText(figures_);
  game->hud->successStats->text = text;
  game->hud->failureStats->text = text;
}

void HudStatus::LateUpdate() {
  GameLogic& logic = *game->gameLogic;
  content::Hud& hud = *game->hud;
  const auto& gates = game->generateLevel->GameEnemyFrame();
  if (logic.isGame && !wasGame_) {
    figures_ = LevelFigures{};
    passed_.assign(gates.size(), false);
  }
  wasGame_ = logic.isGame;
  figures_.gates = static_cast<int>(gates.size());
  // A gate counts as passed when its pass effect starts.
  for (size_t i = 0; i < gates.size() && i < passed_.size(); ++i) {
    const EnemyFrame* gate = gates[i].Get();
    if (gate && gate->IsAnimEffect() && !passed_[i]) {
      passed_[i] = true;
      ++figures_.gatesPassed;
    }
  }

  if (noticeLeft_ > 0.f) {
    // Real time: the notice goes also while the game is paused. The last half second fades.
    noticeLeft_ -= scene().time.unscaledDeltaTime;
    hud.notice->alpha = std::clamp(noticeLeft_ / 0.5f, 0.f, 1.f);
    if (noticeLeft_ <= 0.f) hud.notice->gameObject().SetActive(false);
  }

  if (logic.isGame && !paused_ && scene().time.timeScale == 0.f) Pause();
  if (paused_ && !logic.isGame) Resume();
  if (paused_) scene().time.timeScale = 0.f;

  // Only during play: the result cards carry the level's figures themselves.
  const bool counters = logic.isGame;
  hud.piecesText->text = counters ? fmt::format("Jelly {}", game->player->gameJelly.size()) : "";
  hud.pickupsText->text = counters ? fmt::format("Caught {}", figures_.pickups) : "";
  hud.pauseButton->gameObject().SetActive(logic.isGame && !paused_);
}
