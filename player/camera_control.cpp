/*
 * The turn is limited by measuring the angle between the two rotations and slerping by the share
 * of it that one step's budget covers.
 */
#include "player/camera_control.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/transform.h"

engine::Quat RotateTowards(const engine::Quat& from, const engine::Quat& to, float maxDegrees) {
  // Negated quaternions describe the same rotation, hence the absolute value; the cap at 1 keeps
  // rounding from pushing acos into NaN.
  const float dot = std::min(std::abs(glm::dot(from, to)), 1.f);
  const float angle = 2.f * std::acos(dot) * engine::kRad2Deg;
  if (angle <= maxDegrees || angle < 1e-4f) return to;
  if (maxDegrees <= 0.f) return from;
  return engine::Slerp(from, to, maxDegrees / angle);
}

void CameraControl::FixedUpdate() {
  if (!cameraParentT || !folowT) return;
  cameraParentT->SetPosition(folowT->Position());
  cameraParentT->SetRotation(
      RotateTowards(cameraParentT->Rotation(), folowT->Rotation(), time().fixedDeltaTime * speed));
}
