#pragma once
// The head-up display: level label, progress bar, tap-to-play, the two steering hints,
// success and failure panels with their figures and continue buttons, the counters, the
// pause button and overlay, the haptic screen pulse, the transition fade and the full-screen
// drag pad that steers the blob. Text over the scene has a dark outline so it reads on the
// pale road and sky alike.
#include <array>

#include "engine/anim/animator.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "player/joystick1.h"

namespace content {

struct Hud {
  engine::Text* levelText = nullptr;
  engine::Image* progress = nullptr;
  engine::Animator* menuAnim = nullptr;     // "Game", "Success", "Failure"; "Menu" back to tap-to-play
  engine::Animator* transition1 = nullptr;  // "Play": fade out and in
  engine::GameObject* tapToPlay = nullptr;
  engine::Animator* tutorialBlob = nullptr;
  engine::Animator* tutorialJelly = nullptr;
  engine::Button* successContinue = nullptr;
  engine::Button* failureContinue = nullptr;
  Joystick1* dragPad = nullptr;
  engine::Text* fpsText = nullptr;  // the frame rate; hidden unless a program shows it
  // Counters during play: pieces on the blob and pickups caught.
  engine::Text* piecesText = nullptr;
  engine::Text* pickupsText = nullptr;
  // The level's figures on the result cards.
  engine::Text* successStats = nullptr;
  engine::Text* failureStats = nullptr;
  // The success card's stars, and each star's rule beside a small star lit when it was met.
  std::array<engine::Image*, 3> stars{};
  std::array<engine::Image*, 3> ruleStars{};
  std::array<engine::Text*, 3> ruleTexts{};
  // The coins a level earned, counted up on each card; the wallet on the start screen.
  engine::Text* successCoins = nullptr;
  engine::Text* failureCoins = nullptr;
  engine::Text* walletText = nullptr;
  // Pause: the button shown during play, and the overlay with its two choices.
  engine::Button* pauseButton = nullptr;
  engine::GameObject* pausePanel = nullptr;
  engine::Button* resumeButton = nullptr;
  engine::Button* restartButton = nullptr;
  // The pause card's switches: sound, music, vibration, reduced motion.
  std::array<engine::Button*, 4> switches{};
  std::array<engine::Text*, 4> switchTexts{};
  // A message to the player on a dark card at the foot of the screen, hidden until there is one; it
  // never takes a touch.
  engine::Text* noticeText = nullptr;
  engine::CanvasGroup* notice = nullptr;
  // A glow along the screen's edges that stands in for haptic feedback where nothing vibrates.
  engine::Image* pulse = nullptr;
  // Fires at the middle of the transition, while the screen is covered.
  engine::Event<> onTransitionMiddle;
};

// Builds the HUD; `hud` must outlive the scene's use of its event (the transition's middle).
void BuildHud(engine::Scene& scene, Hud& hud);

}  // namespace content
