#pragma once
// Puts the progress record at a chosen level once it is loaded and before the game flow
// controller reads it (`jellyrun --level N`). The new number is saved like any other.
#include "engine/core/component.h"
#include "game/save_system.h"

class StartLevel : public engine::Component {
 public:
  int level = 1;
  // After the progress store (which loads at -1000), before everything else.
  int ExecutionOrder() const override { return -900; }
  void Start() override {
    if (SaveSystem::ins && SaveSystem::ins->save.level != level) {
      SaveSystem::ins->save.level = level;
      SaveSystem::ins->SaveJson();
    }
  }
};
