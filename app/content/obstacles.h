#pragma once
// Obstacle templates, one per kind: a block wall, a tall post and a spinning bar.
#include <vector>

#include "engine/anim/animator.h"
#include "level/enemy.h"

namespace content {

// Turns its object about its local up axis at `degreesPerSecond` times the float "Speed"
// of the animator it watches (the spinning bar reads its obstacle's animator).
class Spinner : public engine::Component {
 public:
  engine::Animator* animator = nullptr;
  float degreesPerSecond = 180.f;
  void Update() override;
};

std::vector<engine::Template<Enemy>> MakeObstacleTemplates();

}  // namespace content
