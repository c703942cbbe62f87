#pragma once
// Circles the parent's origin: the local position turns about `Axis` at a steady rate, starting
// `Radius` away on a direction square to the axis.
#include "engine/core/component.h"
#include "engine/core/math.h"

class OrbitalMove : public engine::Component {
 public:
  engine::Vec3 Axis{0.f, 1.f, 0.f};
  float Radius = 0.5f;
  float AngularVelocityDegrees = 100.f;

  void Start() override;
  void Update() override;
  const engine::Vec3& StartPosition() const { return _StartPosition; }

 private:
  engine::Vec3 _StartPosition{0.f};
};
