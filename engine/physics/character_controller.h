#pragma once
// A capsule character mover: Move() sweeps the capsule through the world and slides it
// along whatever it meets (walls, floors, slopes) instead of passing through. It is also a
// collider that follows its transform, so it sets off triggers and blocks dynamic bodies.
#include <cstdint>

#include "engine/physics/collider.h"

namespace engine {

enum CollisionFlags : uint32_t {
  CollisionNone = 0,
  CollisionSides = 1,
  CollisionAbove = 2,
  CollisionBelow = 4,
};

class CharacterController : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.f;       // along the object's up axis, caps included
  float skinWidth = 0.01f;  // gap kept to surfaces
  float slopeLimit = 45.f;  // degrees; a surface at most this steep counts as ground

  // Moves by `motion` (world space), sliding along surfaces; returns which sides touched.
  uint32_t Move(const Vec3& motion);

  bool isGrounded = false;  // the last Move touched ground below
  Vec3 velocity{0.f};       // distance actually moved by the last Move over the frame time
  uint32_t collisionFlags = CollisionNone;
};

}  // namespace engine
