#pragma once
// A rigid body on an object with a collider. A dynamic body (not kinematic) is moved by
// the physics world, which writes its pose back to the transform after every step; moving
// its transform by code teleports it. A kinematic body follows its transform every step
// and pushes dynamic bodies without being pushed. Constraints freeze movement per world
// axis; removing them (RemoveAllConstraints) lets a frozen body fall.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Collider;

enum class RigidbodyConstraints : uint32_t {
  None = 0,
  FreezePositionX = 1u << 1,
  FreezePositionY = 1u << 2,
  FreezePositionZ = 1u << 3,
  FreezeRotationX = 1u << 4,
  FreezeRotationY = 1u << 5,
  FreezeRotationZ = 1u << 6,
  FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
  FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
  FreezeAll = FreezePosition | FreezeRotation,
};

constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
  return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
  return (static_cast<uint32_t>(set) & static_cast<uint32_t>(flag)) == static_cast<uint32_t>(flag);
}

class Rigidbody : public Component {
 public:
  float mass = 1.f;
  bool isKinematic = false;
  bool useGravity = true;
  float drag = 0.f;           // linear damping per second
  float angularDrag = 0.05f;  // angular damping per second
  RigidbodyConstraints constraints = RigidbodyConstraints::None;

  void RemoveAllConstraints() { constraints = RigidbodyConstraints::None; }

  // Velocities in world space. Setting one on a kinematic body has no effect.
  Vec3 Velocity() const;
  void SetVelocity(const Vec3& v);
  Vec3 AngularVelocity() const;  // radians per second
  void SetAngularVelocity(const Vec3& w);
  // A force (applied over the next step) or an instant change of momentum, at the centre of mass.
  void AddForce(const Vec3& force);
  void AddImpulse(const Vec3& impulse);

  // The collider the body moves: the first enabled solid collider of this object, else
  // its first enabled collider. Other colliders of the object follow the transform.
  Collider* MainCollider() const;

  void Awake() override;

 private:
  friend class PhysicsWorld;
  Vec3 velocity_{0.f};
  Vec3 angularVelocity_{0.f};
  Vec3 pendingForce_{0.f};
  Vec3 pendingImpulse_{0.f};
  bool velocitySet_ = false;
  bool angularVelocitySet_ = false;
  mutable std::vector<Collider*> colliders_;  // the object's colliders, in component order
  mutable size_t componentsSeen_ = 0;         // the object's component count when they were found
};

}  // namespace engine
