#pragma once
// Keeps the offset to a target that the camera had at its first frame, every physics step.
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

class FarCamera : public engine::Component {
 public:
  engine::GameObject* target = nullptr;

  void Start() override;
  void FixedUpdate() override;

 private:
  engine::Vec3 _relativePosition{0.f};
};
