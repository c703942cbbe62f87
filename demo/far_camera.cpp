/*
 * Samples the offset to the target once, then reapplies it without turning the camera.
 */
#include "demo/far_camera.h"

#include "engine/core/transform.h"

void FarCamera::Start() {
  if (target) _relativePosition = transform().Position() - target->transform().Position();
}

void FarCamera::FixedUpdate() {
  if (target) transform().SetPosition(target->transform().Position() + _relativePosition);
}
