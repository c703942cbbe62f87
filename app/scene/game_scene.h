#pragma once
// Assembles the game's one scene: services, progress store, level generator with its
// templates, the blob, the camera rig, the HUD, and every event connection between them.
#include <memory>

#include "app/content/camera_rig.h"
#include "app/content/hud.h"
#include "app/tuning.h"
#include "engine/core/event.h"
#include "engine/core/scene.h"
#include "game/level_score.h"

class Feedback;
class LevelScoring;
class PlayerSettings;
class Shop;
class SkillFeedback;
class SpeedFeel;
class ProgressStore;
class GraceCue;
class GameLogic;
class HudStatus;
class GenerateLevel;
class Player;
class SaveSystem;

struct GameScene {
  GameLogic* gameLogic = nullptr;
  GenerateLevel* generateLevel = nullptr;
  Player* player = nullptr;
  SaveSystem* saveSystem = nullptr;
  ProgressStore* progressStore = nullptr;
  std::unique_ptr<content::Hud> hud;
  // The running blob lost a piece (once for every piece, children of a lost slot included).
  std::shared_ptr<engine::Event<>> onPieceLost = std::make_shared<engine::Event<>>();
  // The same, with where the piece was and its colour.
  std::shared_ptr<engine::Event<engine::Vec3, engine::Color>> onPieceHit =
      std::make_shared<engine::Event<engine::Vec3, engine::Color>>();
  content::CameraPlacement* camera = nullptr;
  // How levels earn stars and coins (from the tuning).
  ScoreRules scoreRules;
  // Made by AttachGameFeedback.
  HudStatus* hudStatus = nullptr;
  Feedback* feedback = nullptr;
  GraceCue* graceCue = nullptr;
  LevelScoring* scoring = nullptr;
  SpeedFeel* speedFeel = nullptr;
  SkillFeedback* skill = nullptr;
  Shop* shop = nullptr;
  PlayerSettings* settings = nullptr;
};

// Builds the scene's objects and systems (physics, UI routing, animators, services).
// The renderer is added by the program's app runner. Throws engine::Error on a bad save key setting.
GameScene BuildGameScene(engine::Scene& scene, const Tuning& tuning);

// Adds what answers the player: the HUD's counters, result figures and pause overlay, and
// the particles, sounds, squash, shake and screen pulse of the game's events. `game` must stay
// where it is for as long as the scene runs (the components keep its address).
void AttachGameFeedback(engine::Scene& scene, GameScene& game);
