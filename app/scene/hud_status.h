#pragma once
// Keeps the HUD's live parts up to date: the piece and pickup counters, the level's figures
// on the result cards, and the pause overlay (resume, restart). While paused the scene's time
// stands still; a run whose time was stopped from outside (the window went to the background)
// comes back under the pause overlay rather than running on at once. A notice card tells the
// player what they should know, such as a progress record that could not be read.
#include <string>
#include <vector>

#include "app/scene/game_scene.h"
#include "engine/core/component.h"

// The figures of the level in play.
struct LevelFigures {
  int pickups = 0;
  int gatesPassed = 0;
  int gates = 0;
  int piecesLost = 0;
};

class HudStatus : public engine::Component {
 public:
  GameScene* game = nullptr;

  // Connects to the game's events and the HUD's buttons; call once the scene is built.
  void Connect();
  void LateUpdate() override;

  // Shows `text` on the HUD's notice card for a few seconds of real time (it fades out at
  // the end); a later notice replaces it.
  void ShowNotice(const std::string& text);
  bool NoticeShown() const { return noticeLeft_ > 0.f; }
  static constexpr float kNoticeSeconds = 6.f;
  static constexpr const char* kDamagedRecordNotice = "Your progress could not be read;\nstarting from level 1";

  void Pause();
  void Resume();
  void Restart();
  bool IsPaused() const { return paused_; }
  const LevelFigures& Figures() const { return figures_; }

  // The result card's figures as shown.
  static std::string FiguresText(const LevelFigures& f);

 private:
  void Ended();
  LevelFigures figures_;
  std::vector<bool> passed_;
  bool wasGame_ = false;
  bool paused_ = false;
  float noticeLeft_ = 0.f;
};
