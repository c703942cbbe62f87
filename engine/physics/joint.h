#pragma once
// Joints between the Rigidbody on this object and `connectedBody` (or the world when it is
// empty). A joint is made at the first physics step both bodies exist, from their poses at
// that moment, and is removed when either body or the joint goes.
#include <limits>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace engine {

class Rigidbody;

class Joint : public Component {
 public:
  Ref<Rigidbody> connectedBody;
  Vec3 anchor{0.f};              // in this object's local space
  bool enableCollision = false;  // whether the two bodies still collide with each other
  float breakForce = std::numeric_limits<float>::infinity();
  // True once the joint broke (force above breakForce); a broken joint stays broken.
  bool IsBroken() const { return broken_; }

  void Awake() override;

 private:
  friend class PhysicsWorld;
  bool broken_ = false;
};

// Holds the two bodies in their relative pose.
class FixedJoint : public Joint {};

// Lets the bodies turn about `axis` (local to this object) through `anchor`.
class HingeJoint : public Joint {
 public:
  Vec3 axis{1.f, 0.f, 0.f};
  bool useLimits = false;
  float minAngle = 0.f;  // degrees
  float maxAngle = 0.f;  // degrees
  // Current angle about the axis in degrees (0 until the joint exists).
  float Angle() const;
};

}  // namespace engine
