#pragma once
// Assembles the game's one scene: services, progress store, level generator with its
// templates, the blob, the camera rig, the HUD, and every event connection between them.
#include <memory>

#include "app/content/hud.h"
#include "app/tuning.h"
#include "engine/core/event.h"
#include "engine/core/scene.h"

class GameLogic;
class GenerateLevel;
class Player;
class SaveSystem;

struct GameScene {
  GameLogic* gameLogic = nullptr;
  GenerateLevel* generateLevel = nullptr;
  Player* player = nullptr;
  SaveSystem* saveSystem = nullptr;
  std::unique_ptr<content::Hud> hud;
  // The running blob lost a piece (once for every piece, children of a lost slot included).
  std::shared_ptr<engine::Event<>> onPieceLost = std::make_shared<engine::Event<>>();
};

// Builds the scene's objects and systems (physics, UI routing, animators, services).
// The renderer is added by the program's app runner. Throws engine::Error on a bad save key setting.
GameScene BuildGameScene(engine::Scene& scene, const Tuning& tuning);

