/*
 * Rotates a fixed start vector by total elapsed time, so step errors do not build up.
 */
#include "demo/orbital_move.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/core/transform.h"

void OrbitalMove::Start() {
  // The less aligned direction is crossed with the axis, since a parallel one would give zero.
  const engine::Vec3 w =
      std::abs(glm::dot(Axis, engine::kRight)) > std::abs(glm::dot(Axis, engine::kUp)) ? engine::kUp : engine::kRight;
  _StartPosition = engine::Normalized(glm::cross(Axis, w)) * Radius;
}

void OrbitalMove::Update() {
  const float degrees = static_cast<float>(time().time) * AngularVelocityDegrees;
  transform().SetLocalPosition(engine::AngleAxis(degrees, Axis) * _StartPosition);
}
