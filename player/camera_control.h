#pragma once
// Makes a rig follow a transform: the rig takes the followed position at once and turns
// toward the followed rotation at a limited rate, every physics step.
#include "engine/core/component.h"
#include "engine/core/math.h"

class CameraControl : public engine::Component {
 public:
  // The rig it moves.
  engine::Transform* cameraParentT = nullptr;
  // What the rig follows.
  engine::Transform* folowT = nullptr;
  // Largest turn of the rig, degrees per second.
  float speed = 90.f;

  void FixedUpdate() override;
};

// `from` turned toward `to` by at most `maxDegrees`.
engine::Quat RotateTowards(const engine::Quat& from, const engine::Quat& to, float maxDegrees);
