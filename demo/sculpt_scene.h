#pragma once
// The sculpting ground: a slab of clay with two hills inside a box, walked in first person and
// shaped with two weapons: the sphere gun grows a ball where it hits, the tunnel gun digs a
// tunnel from the walker toward the hit. Shift switches between them.
#include "demo/demo_pilot.h"
#include "demo/dungeon_control.h"
#include "demo/fp_control.h"
#include "demo/weapon.h"
#include "engine/core/scene.h"
#include "sculpt/incremental_modeling.h"

struct SculptScene {
  IncrementalModeling* surface = nullptr;
  DungeonControl2* dungeon = nullptr;
  FPControl2* walker = nullptr;
  SphereGun* sphereGun = nullptr;
  TunnelGun* tunnelGun = nullptr;
};

SculptScene BuildSculptScene(engine::Scene& scene);
// Walks up to a hill, grows balls on it, switches to the tunnel gun, digs, and switches back.
DemoScript SculptDemoScript();
