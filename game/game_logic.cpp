#include "game/game_logic.h"

#include <climits>
#include <vector>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/services/services.h"
#include "game/save_system.h"
#include "level/generate_level.h"
#include "player/player.h"

int GameLogic::Level() const { return SaveSystem::ins->save.level; }

void GameLogic::SetLevel(int value) {
  SaveSystem& store = *SaveSystem::ins;
  if (value != store.save.level) {
    store.save.level = value;
    store.SaveJson();
  }
  levelText->text = "Level " + std::to_string(value);
}

void GameLogic::Awake() {
  engine::Screen& screen = scene().screen;
  screen.SetResolution(static_cast<int>(static_cast<float>(screen.width) * 0.6f),
                       static_cast<int>(static_cast<float>(screen.height) * 0.6f));
  screen.targetFrameRate = 60;
  // Bound by name to the touch-down event, the result overlay and the level transition.
  RegisterOperation("GenerateLevel", [this] { GenerateLevel(); });
  RegisterOperation("OnDown", [this] { OnDown(); });
  RegisterOperation("Transition1", [this] { Transition1(); });
}

void GameLogic::Start() {
  const int stored = Level();
  SetLevel(stored != 0 ? stored : 1);
  GenerateLevel();
}

void GameLogic::GenerateLevel() {
  isOne = false;
  isGame = false;
  if (!sameRoadOnRetry) {
    onGenerate.Invoke(Level());
    generateLevel->CreateLevel();
  } else {
    // The road is built from a stream of its own, seeded once per level; the game's stream
    // goes on afterwards from a value drawn before, as if the road had drawn nothing.
    if (newRoad_ || !hasRoad_ || roadLevel_ != Level()) roadSeed_ = engine::Random::Bits();
    roadLevel_ = Level();
    hasRoad_ = true;
    const uint64_t resume = engine::Random::Bits();
    engine::Random::Seed(roadSeed_);
    onGenerate.Invoke(Level());
    generateLevel->CreateLevel();
    engine::Random::Seed(resume);
  }
  newRoad_ = false;
  player->Initialize(std::vector<engine::Vec3>(generateLevel->roadPoints));
}

void GameLogic::OnDown() {
  if (isGame || isOne) return;
  StartLevel();
  player->StartMove();
  isOne = true;
}

void GameLogic::StartLevel() {
  isGame = true;
  menuAnim->SetTrigger("Game");
  engine::Services::Get().Analytics().ProgressionEvent(engine::ProgressionStatus::Start, std::to_string(Level()));
}

void GameLogic::EndLevel(bool result) {
  type = result;
  isGame = false;
  menuAnim->SetTrigger(result ? "Success" : "Failure");
  engine::Services& services = engine::Services::Get();
  services.Analytics().ProgressionEvent(result ? engine::ProgressionStatus::Complete : engine::ProgressionStatus::Fail,
                                        std::to_string(Level()));
  services.Haptic().Play(result ? engine::HapticPattern::Success : engine::HapticPattern::Failure);
}

void GameLogic::Transition1() {
  transition1->SetTrigger("Play");
  // The level number stays at the highest level a record holds: completing it replays it.
  if (type) {
    SetLevel(Level() < kHighestLevel ? Level() + 1 : kHighestLevel);
    newRoad_ = true;
  }
}

void GameLogic::RestartLevel() {
  if (isGame) {
    isGame = false;
    engine::Services::Get().Analytics().ProgressionEvent(engine::ProgressionStatus::Fail, std::to_string(Level()));
  }
  player->isMove = false;
  transition1->SetTrigger("Play");
}
