#pragma once
// The metaball dungeon: a walled room with pillars, all made of metaballs, walked in first
// person; Space adds a ball where the screen centre meets the wall.
#include "demo/demo_pilot.h"
#include "demo/dungeon_control.h"
#include "demo/dungeon_seed.h"
#include "demo/fp_control.h"
#include "engine/core/scene.h"

struct DungeonScene {
  DungeonSeed* seed = nullptr;
  DungeonControl* dungeon = nullptr;
  FPControl* walker = nullptr;
};

DungeonScene BuildDungeonScene(engine::Scene& scene);
// Walks in, looks around and adds balls on the floor, a pillar and the walls.
DemoScript DungeonDemoScript();
