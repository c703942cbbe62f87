#pragma once
// An obstacle on the level stretches of the road (data only; placed by GenerateLevel).
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/mesh_renderer.h"

class Enemy : public engine::Component {
 public:
  engine::GameObject* enemyGo = nullptr;
  engine::Transform* enemyT = nullptr;
  // One kind of obstacle moves at the float "Speed" set on placement.
  engine::Animator* enemyAnim = nullptr;
  // Renderers whose materials get the fog band.
  std::vector<engine::MeshRenderer*> enemyMr;
};
