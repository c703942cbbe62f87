/*
 * Moves a capsule by a requested motion in up to five sweeps, turning what is left of the motion
 * along whatever surface stops it. The physics world is synced from the transforms first, so the
 * sweeps meet colliders where they stand now. A callback picks which hits count, their normals are
 * sorted into below, above or sides, and the end position goes to the transform in one write.
 */
#include "engine/physics/character_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/physics/bullet_bridge.h"

namespace engine {

namespace {

// Nearest hit of the swept capsule that it is moving into; itself, triggers and surfaces
// it moves away from are passed over.
struct SweepHit : btCollisionWorld::ClosestConvexResultCallback {
  // The two points must differ for the direction to be normalized; Move leaves its loop before
  // sweeping less than 1e-6.
  SweepHit(const btVector3& from, const btVector3& to, const btCollisionObject* mover)
      : ClosestConvexResultCallback(from, to), self(mover), dir((to - from).normalized()) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (o == self) return false;
    const ColliderEntry* e = PhysicsWorld::Impl::EntryOf(o);
    if (!e || !e->inWorld || e->isTrigger) return false;
    return ClosestConvexResultCallback::needsCollision(proxy);
  }
  // Returning the fraction found so far passes a hit over. A capsule moving level over a floor has
  // a dot near 0, so the floor does not hold it.
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btVector3 n = normalInWorldSpace
                            ? r.m_hitNormalLocal
                            : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.dot(dir) >= btScalar(-1e-4)) return m_closestHitFraction;
    return ClosestConvexResultCallback::addSingleResult(r, normalInWorldSpace);
  }
  const btCollisionObject* self;
  btVector3 dir;
};

}  // namespace

uint32_t CharacterController::Move(const Vec3& motion) {
  PhysicsWorld& world = PhysicsWorld::Of(scene());
  world.SyncTransforms();
  Transform& t = transform();
  const Vec3 start = t.Position();
  collisionFlags = CollisionNone;
  isGrounded = false;
  if (!IsActiveAndEnabled() || gameObject().IsDestroyed()) return collisionFlags;

  const ColliderEntry* self = world.impl().Find(*this);
  const btCollisionObject* selfObject = self && self->body ? self->body.get() : nullptr;
  const Vec3 s = glm::abs(t.LossyScale());
  const float r = std::fabs(radius) * std::max(s.x, s.z);
  // Bullet wants the cylinder without its caps: radius 0.5 and height 2 at scale 1 give 1.
  btCapsuleShape capsule(r, std::max(0.f, std::fabs(height) * s.y - 2.f * r));
  const Quat rot = t.Rotation();
  const Vec3 offset = rot * (center * t.LossyScale());
  const btQuaternion q = ToBt(rot);
  const float groundCos = std::cos(std::clamp(slopeLimit, 0.f, 90.f) * kDeg2Rad);

  Vec3 pos = start;
  Vec3 remaining = motion;
  for (int iter = 0; iter < 5; ++iter) {
    const float dist = glm::length(remaining);
    if (dist < 1.0e-6f) break;
    const Vec3 dir = remaining / dist;
    const btVector3 from = ToBt(pos + offset), to = ToBt(pos + offset + remaining);
    SweepHit hit(from, to, selfObject);
    world.impl().world->convexSweepTest(&capsule, btTransform(q, from), btTransform(q, to), hit);
    if (!hit.hasHit()) {
      pos += remaining;
      break;
    }
    // Stops skinWidth short of the hit: halfway along a motion of 1, with a skin of 0.01, it
    // travels 0.49. Already nearer than that, it stays put rather than backing off.
    const float travel = std::max(0.f, static_cast<float>(hit.m_closestHitFraction) * dist - skinWidth);
    pos += dir * travel;
    const Vec3 n = Normalized(FromBt(hit.m_hitNormalWorld));
    if (n.y >= groundCos)
      collisionFlags |= CollisionBelow;
    else if (n.y <= -groundCos)
      collisionFlags |= CollisionAbove;
    else
      collisionFlags |= CollisionSides;
    const Vec3 left = remaining - dir * travel;
    // Takes out the part that runs into the surface: (1, -1, 0) left over on a level floor becomes
    // (1, 0, 0).
    remaining = left - n * glm::dot(left, n);
  }
  t.SetPosition(pos);
  isGrounded = (collisionFlags & CollisionBelow) != 0;
  const float dt = scene().time.deltaTime;
  velocity = dt > 0.f ? (pos - start) / dt : Vec3(0.f);
  return collisionFlags;
}

}  // namespace engine
