/*
 * Mirrors a scene's colliders and joints in a Bullet world, steps it and brings the results back.
 * An entry per collider, keyed by serial, owns its shape and body. A fixed step runs Sync, which
 * rebuilds what changed and hands over poses and settings, then the simulation, then WriteBack,
 * which moves the transforms of dynamic bodies, then DispatchContacts, which reports pairs that
 * were not touching a step before. Ray and sphere queries sync first, so they see current
 * transforms. Rigidbody setters and forces store values that Sync passes to a dynamic body.
 */
#include "engine/physics/physics_world.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/physics/bullet_bridge.h"
#include "engine/physics/physics.h"
#include "engine/geometry/mesh.h"

namespace engine {

namespace {

// A pair counts as touching while its closest manifold point is at most this far apart.
constexpr float kTouchDistance = 0.005f;
// Rays "without a limit" reach this far.
constexpr float kUnlimitedRay = 1.0e6f;
// Dynamic bodies are teleported when their transform moved this far from the written pose.
constexpr float kTeleportTolerance = 1.0e-5f;

// The tolerance bounds the distance on each axis and the drop of the quaternion dot below 1; at
// 1e-5 that lets through a turn of about half a degree. The dot is taken absolute because q and -q
// are the same rotation.
bool SamePose(const Vec3& p0, const Quat& q0, const Vec3& p1, const Quat& q1, float tol) {
  if (glm::any(glm::greaterThan(glm::abs(p0 - p1), Vec3(tol)))) return false;
  const float d = std::fabs(glm::dot(q0, q1));
  return d >= 1.f - tol;
}

float MaxComponent(const Vec3& v) { return std::max(v.x, std::max(v.y, v.z)); }

}  // namespace

// ---- Impl ----

PhysicsWorld::Impl::Impl(PhysicsWorld& outer) : owner(outer) {
  dispatcher = std::make_unique<btCollisionDispatcher>(&config);
  // The world keeps plain pointers to these parts. Impl declares it after them, so it is destroyed
  // before them.
  world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), &broadphase, &solver, &config);
  world->getPairCache()->setOverlapFilterCallback(&filter);
  // Bullet brings the bounds of the awake bodies up to date every step; solid static colliders
  // sleep and get new bounds only when Sync moves them (most of a level's scenery never moves).
  world->setForceUpdateAllAabbs(false);
  filter.impl = this;
}

// Constraints point to bodies and the world points to both, so constraints leave first, then
// bodies, and then the entries that own the bodies are freed.
PhysicsWorld::Impl::~Impl() {
  for (auto& j : joints) DropConstraint(j);
  for (auto& [serial, e] : entries) RemoveFromWorld(*e);
  entries.clear();
}

// Rebuild stores the entry in the body's user pointer; an object made for a query has none and
// gives null.
ColliderEntry* PhysicsWorld::Impl::EntryOf(const btCollisionObject* o) {
  return o ? static_cast<ColliderEntry*>(o->getUserPointer()) : nullptr;
}

ColliderEntry* PhysicsWorld::Impl::Find(const Collider& c) {
  auto it = entries.find(c.serial_);
  return it == entries.end() ? nullptr : it->second.get();
}

const ColliderEntry* PhysicsWorld::Impl::Find(const Collider& c) const {
  auto it = entries.find(c.serial_);
  return it == entries.end() ? nullptr : it->second.get();
}

// Colliders of one object or under one Rigidbody do not meet, nor do ignored layers. Past that a
// trigger meets anything, while two solid static colliders are left out. The layer is read from
// the key, so it is the one the body was last built with.
bool PhysicsWorld::Impl::Pairable(const ColliderEntry& a, const ColliderEntry& b) const {
  if (&a == &b) return false;
  if (a.object == b.object) return false;
  if (a.attached && a.attached == b.attached) return false;
  if (!owner.LayersCollide(a.key.layer, b.key.layer)) return false;
  if (a.isTrigger || b.isTrigger) return true;
  return a.mode != BodyMode::Static || b.mode != BodyMode::Static;
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const auto* e0 = PhysicsWorld::Impl::EntryOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const auto* e1 = PhysicsWorld::Impl::EntryOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!e0 || !e1) {
    // Objects of the world's own queries: the usual group test.
    return (p0->m_collisionFilterGroup & p1->m_collisionFilterMask) != 0 &&
           (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) != 0;
  }
  return impl->Pairable(*e0, *e1);
}

void PhysicsWorld::Impl::RemoveFromWorld(ColliderEntry& e, bool keepPairs) {
  if (!e.inWorld) return;
  // Constraints that hold this body must go before it does; SyncJoints makes them again once the
  // body is back.
  for (auto& j : joints)
    if (j.bodyA == e.body.get() || j.bodyB == e.body.get()) DropConstraint(j);
  world->removeRigidBody(e.body.get());
  e.inWorld = false;
  // With its pairs forgotten, a collider that comes back still overlapping another is reported as
  // a new contact.
  if (!keepPairs) DropPairsOf(e.serial);
}

void PhysicsWorld::Impl::DropPairsOf(long serial) {
  touching.erase(std::remove_if(touching.begin(), touching.end(),
                                [serial](const auto& p) { return p.first == serial || p.second == serial; }),
                 touching.end());
}

// The search relies on the list being sorted with the lower serial first, so a question about (7,
// 3) looks for (3, 7).
bool PhysicsWorld::Impl::Touching(long a, long b) const {
  return std::binary_search(touching.begin(), touching.end(), std::make_pair(std::min(a, b), std::max(a, b)));
}

// The constraint leaves the world before it is freed. Without a constraint the call does nothing,
// so callers need not check.
void PhysicsWorld::Impl::DropConstraint(JointEntry& j) {
  if (!j.constraint) return;
  world->removeConstraint(j.constraint.get());
  j.constraint.reset();
  j.bodyA = j.bodyB = nullptr;
}

ShapeKind PhysicsWorld::Impl::KindOf(const Collider& c) {
  if (dynamic_cast<const BoxCollider*>(&c)) return ShapeKind::Box;
  if (dynamic_cast<const SphereCollider*>(&c)) return ShapeKind::Sphere;
  if (dynamic_cast<const CapsuleCollider*>(&c)) return ShapeKind::Capsule;
  if (dynamic_cast<const CharacterController*>(&c)) return ShapeKind::Character;
  if (dynamic_cast<const MeshCollider*>(&c)) return ShapeKind::Mesh;
  // A collider of another class gets no shape from BuildShape and so no body.
  return ShapeKind::None;
}

// The order of the tests matters: a character stays kinematic even beside a Rigidbody. Of the
// colliders under a non-kinematic Rigidbody, just its main one on the same object is dynamic; the
// others follow their transforms as kinematic bodies.
BodyMode PhysicsWorld::Impl::ModeOf(const ColliderEntry& e, Rigidbody* own, Rigidbody* attached) const {
  const Collider& c = *e.collider;
  if (e.kind == ShapeKind::Character) return BodyMode::Kinematic;
  if (own && !own->isKinematic && own->MainCollider() == &c) return BodyMode::Dynamic;
  if (attached) return BodyMode::Kinematic;
  return BodyMode::Static;
}

// The kind is the collider's own (KindOf), so the casts below cannot fail.
ShapeKey PhysicsWorld::Impl::KeyOf(ColliderEntry& e, BodyMode mode) const {
  const Collider& c = *e.collider;
  const uint64_t placement = c.transform().PlacementVersion();
  // The world scale is measured again only when the placement changed, as this runs for each
  // wanted collider that has a body at every Sync.
  if (placement != e.scalePlacement) {
    e.scale = c.transform().LossyScale();
    e.scalePlacement = placement;
  }
  ShapeKey k;
  k.scale = e.scale;
  k.center = c.center;
  k.mode = mode;
  k.trigger = c.isTrigger;
  k.layer = c.layer;
  k.kind = e.kind;
  switch (e.kind) {
    // The three numbers mean different things by kind: edge lengths of a box, radius of a sphere,
    // or radius, height and axis of a capsule. The kind is part of the key, so they are not mixed
    // up.
    case ShapeKind::Box: k.a = static_cast<const BoxCollider&>(c).size; break;
    case ShapeKind::Sphere: k.a = Vec3(static_cast<const SphereCollider&>(c).radius, 0.f, 0.f); break;
    case ShapeKind::Capsule: {
      const auto& cap = static_cast<const CapsuleCollider&>(c);
      k.a = Vec3(cap.radius, cap.height, static_cast<float>(cap.direction));
      break;
    }
    case ShapeKind::Character: {
      const auto& cc = static_cast<const CharacterController&>(c);
      k.a = Vec3(cc.radius, cc.height, 1.f);
      break;
    }
    case ShapeKind::Mesh: {
      const auto& m = static_cast<const MeshCollider&>(c);
      // The pointer tells a replaced mesh and the version an edited one. The entry holds on to the
      // mesh its shape was built from, so a new mesh cannot turn up at the same address.
      k.mesh = m.sharedMesh.get();
      k.meshVersion = m.sharedMesh ? m.sharedMesh->Version() : 0;
      k.convex = m.convex;
      break;
    }
    case ShapeKind::None: break;
  }
  return k;
}

// Builds the Bullet shape of a collider; null when it has none (a mesh collider without triangles).
bool PhysicsWorld::Impl::BuildShape(ColliderEntry& e, const Collider& c, BodyMode mode) {
  // The order follows who points to whom: a wrapper goes before its child, and a triangle shape
  // before the triangles it reads. Rebuild has already freed the body that used the shape.
  e.shape.reset();
  e.child.reset();
  e.triangles.reset();
  e.heldMesh.reset();
  const Vec3 scale = c.transform().LossyScale();
  const Vec3 s = glm::abs(scale);
  std::unique_ptr<btCollisionShape> shape;
  if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
    // Bullet takes half sizes: an edge of 2 at scale 3 gives 3. Absolute values let a negative
    // size or a mirrored scale through.
    shape = std::make_unique<btBoxShape>(ToBt(glm::abs(box->size) * 0.5f * s));
  } else if (auto* sp = dynamic_cast<const SphereCollider*>(&c)) {
    shape = std::make_unique<btSphereShape>(std::fabs(sp->radius) * MaxComponent(s));
  } else if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
    const int axis = std::clamp(cap->direction, 0, 2);
    // The radius follows the larger scale across the axis: for axis 1 the indices are 2 and 0, so
    // z and x.
    const float r = std::fabs(cap->radius) * std::max(s[(axis + 1) % 3], s[(axis + 2) % 3]);
    // Height includes both caps, so radius 0.5 and height 2 at scale 1 leave a cylinder of 1. A
    // height below twice the radius leaves 0, which is a sphere.
    const float cyl = std::max(0.f, std::fabs(cap->height) * s[axis] - 2.f * r);
    if (axis == 0)
      shape = std::make_unique<btCapsuleShapeX>(r, cyl);
    else if (axis == 1)
      shape = std::make_unique<btCapsuleShape>(r, cyl);
    else
      shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
  } else if (auto* cc = dynamic_cast<const CharacterController*>(&c)) {
    const float r = std::fabs(cc->radius) * std::max(s.x, s.z);
    shape = std::make_unique<btCapsuleShape>(r, std::max(0.f, std::fabs(cc->height) * s.y - 2.f * r));
  } else if (auto* mc = dynamic_cast<const MeshCollider*>(&c)) {
    if (!mc->sharedMesh || mc->sharedMesh->triangles.size() < 3) return false;
    const Mesh& mesh = *mc->sharedMesh;
    // Holding the mesh keeps its address taken for as long as the key compares against it.
    e.heldMesh = mc->sharedMesh;
    const size_t vcount = mesh.vertices.size();
    bool convex = mc->convex;
    if (!convex && mode == BodyMode::Dynamic) {
      LogWarning("mesh collider of \"{}\" is on a dynamic body; its convex hull is used", c.gameObject().name);
      convex = true;
    }
    if (convex) {
      auto hull = std::make_unique<btConvexHullShape>();
      // The signed scale is used here, so a mirrored object gets a mirrored hull. Passing false
      // puts off the bounds until all points are in, and the call after the loop works them out
      // once.
      for (const Vec3& v : mesh.vertices) hull->addPoint(ToBt(v * scale), false);
      hull->recalcLocalAabb();
      shape = std::move(hull);
    } else {
      auto tris = std::make_unique<btTriangleMesh>();
      size_t bad = 0;
      for (size_t i = 0; i + 2 < mesh.triangles.size(); i += 3) {
        const uint32_t a = mesh.triangles[i], b = mesh.triangles[i + 1], d = mesh.triangles[i + 2];
        if (a >= vcount || b >= vcount || d >= vcount) {
          ++bad;
          continue;
        }
        tris->addTriangle(ToBt(mesh.vertices[a] * scale), ToBt(mesh.vertices[b] * scale),
                          ToBt(mesh.vertices[d] * scale), false);
      }
      if (bad > 0)
        LogError("mesh collider of \"{}\": {} triangles index past the {} vertices and were left out",
                 c.gameObject().name, bad, vcount);
      // When no valid triangle is left there is nothing to collide with, and the collider goes
      // without a body.
      if (tris->getNumTriangles() == 0) return false;
      shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
      // The shape reads the triangles from this object without owning it, so the entry must keep
      // it as long as the shape.
      e.triangles = std::move(tris);
    }
  } else {
    return false;
  }
  // Bullet centres these shapes on the body's origin, so an offset needs a compound around the
  // real shape. The compound does not own its child; the entry keeps both.
  if (c.center != Vec3(0.f)) {
    auto compound = std::make_unique<btCompoundShape>();
    btTransform local;
    local.setIdentity();
    local.setOrigin(ToBt(c.center * scale));
    compound->addChildShape(local, shape.get());
    e.child = std::move(shape);
    e.shape = std::move(compound);
  } else {
    e.shape = std::move(shape);
  }
  return true;
}

// Replaces the shape and body of an entry but leaves it out of the world; Sync adds it afterwards.
// If no shape can be built, the entry stays without a body and the next Sync tries again.
void PhysicsWorld::Impl::Rebuild(ColliderEntry& e, Collider& c, BodyMode mode, Rigidbody* own) {
  // A pair that still touches with the new shape is not a new contact.
  RemoveFromWorld(e, true);
  // A dynamic body keeps its motion through a change of shape (say, a new scale).
  const bool keepMotion = e.body && e.mode == BodyMode::Dynamic && mode == BodyMode::Dynamic;
  const btVector3 linear = keepMotion ? e.body->getLinearVelocity() : btVector3(0, 0, 0);
  const btVector3 angular = keepMotion ? e.body->getAngularVelocity() : btVector3(0, 0, 0);
  // The body points to the shape, so it is freed before BuildShape frees the shape.
  e.body.reset();
  e.mode = mode;
  e.key = KeyOf(e, mode);
  c.dirty_ = false;
  if (c.layer < 0 || c.layer >= kLayerCount)
    LogError("collider of \"{}\" is on layer {}, outside 0 to {}; it meets every layer", c.gameObject().name, c.layer,
             kLayerCount - 1);
  if (!BuildShape(e, c, mode)) return;
  float mass = 0.f;
  btVector3 inertia(0, 0, 0);
  if (mode == BodyMode::Dynamic) {
    // Bullet takes a mass of 0 as immovable, so a dynamic body gets at least 1e-4. ModeOf gives
    // Dynamic only when the object has its own Rigidbody, so the pointer is set here.
    mass = std::max(own->mass, 1.0e-4f);
    e.shape->calculateLocalInertia(mass, inertia);
  }
  e.mass = mass;
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
  info.m_startWorldTransform = ToBt(c.transform().Position(), c.transform().Rotation());
  e.body = std::make_unique<btRigidBody>(info);
  // The entry's address holds for the life of the body, because the map stores entries by pointer.
  e.body->setUserPointer(&e);
  int flags = e.body->getCollisionFlags();
  if (mode == BodyMode::Kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  // Contacts of a trigger are still found, which DispatchContacts needs, but they push nothing.
  if (c.isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  e.body->setCollisionFlags(flags);
  e.body->setLinearVelocity(linear);
  e.body->setAngularVelocity(angular);
  // Makes Sync write the pose to the new body even if the collider has not moved.
  e.hasPose = false;
}

// Passes the Rigidbody's fields and waiting requests to its body. It runs at each Sync, since
// these can change while the transform stands still, and needs a body that is already in the
// world.
void PhysicsWorld::Impl::ApplyBodySettings(ColliderEntry& e, Rigidbody& rb) {
  btRigidBody& body = *e.body;
  const float mass = std::max(rb.mass, 1.0e-4f);
  // Inertia depends on the mass and the shape; a new shape gets its own in Rebuild, so here just a
  // new mass calls for it.
  if (mass != e.mass) {
    btVector3 inertia(0, 0, 0);
    e.shape->calculateLocalInertia(mass, inertia);
    body.setMassProps(mass, inertia);
    body.updateInertiaTensor();
    e.mass = mass;
  }
  const auto c = rb.constraints;
  const btVector3 lin(HasFlag(c, RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                      HasFlag(c, RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                      HasFlag(c, RigidbodyConstraints::FreezePositionZ) ? 0 : 1);
  const btVector3 ang(HasFlag(c, RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                      HasFlag(c, RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                      HasFlag(c, RigidbodyConstraints::FreezeRotationZ) ? 0 : 1);
  body.setLinearFactor(lin);
  body.setAngularFactor(ang);
  // Bullet gives a dynamic body the world's gravity when it is added and again when the world's
  // gravity is set. This runs after both, so a body with useGravity off ends up with none.
  body.setGravity(rb.useGravity ? ToBt(owner.gravity) : btVector3(0, 0, 0));
  body.setDamping(std::clamp(rb.drag, 0.f, 1.f), std::clamp(rb.angularDrag, 0.f, 1.f));
  // Written only when a setter was called; otherwise the body keeps the velocity the simulation
  // gave it.
  if (rb.velocitySet_) body.setLinearVelocity(ToBt(rb.velocity_));
  if (rb.angularVelocitySet_) body.setAngularVelocity(ToBt(rb.angularVelocity_));
  rb.velocitySet_ = rb.angularVelocitySet_ = false;
  // Frozen axes do not move at all.
  body.setLinearVelocity(body.getLinearVelocity() * lin);
  body.setAngularVelocity(body.getAngularVelocity() * ang);
  if (rb.pendingForce_ != Vec3(0.f)) body.applyCentralForce(ToBt(rb.pendingForce_));
  if (rb.pendingImpulse_ != Vec3(0.f)) body.applyCentralImpulse(ToBt(rb.pendingImpulse_));
  // Cleared once handed over, so the next Sync does not apply the same force or impulse again.
  rb.pendingForce_ = rb.pendingImpulse_ = Vec3(0.f);
}

void PhysicsWorld::Impl::Sync() {
  for (auto& [serial, ep] : entries) {
    ColliderEntry& e = *ep;
    // The token shows that the collider is gone, so its pointer must not be followed.
    if (!e.token->alive) continue;
    Collider& c = *e.collider;
    const bool wanted = c.IsActiveAndEnabled() && !c.gameObject().IsDestroyed();
    if (!wanted) {
      // The shape and body are kept, so a collider that is switched back on unchanged is just
      // added again.
      RemoveFromWorld(e);
      continue;
    }
    Rigidbody* own = c.gameObject().GetComponent<Rigidbody>();
    Rigidbody* attached = c.attachedRigidbody();
    const BodyMode mode = ModeOf(e, own, attached);
    // The attached Rigidbody is not in the key but decides which colliders may pair, so a change
    // of it also calls for a rebuild, after which Bullet filters the pairs afresh.
    if (!e.body || c.dirty_ || attached != e.attached || !(KeyOf(e, mode) == e.key)) {
      e.attached = attached;
      Rebuild(e, c, mode, own);
    }
    // No shape could be built, such as for a mesh collider without a mesh.
    if (!e.body) continue;
    if (!e.inWorld) {
      world->addRigidBody(e.body.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      // Bullet puts static bodies to sleep, which is right for solid scenery: a pair needs one
      // awake side, and every moving body and every trigger is kept awake.
      if (e.mode != BodyMode::Static || e.key.trigger) e.body->forceActivationState(DISABLE_DEACTIVATION);
      e.inWorld = true;
      e.hasPose = false;
    }
    // A collider whose placement is the one its last pose was taken at has not moved.
    const uint64_t placement = c.transform().PlacementVersion();
    if (e.hasPose && placement == e.posePlacement) {
      // Velocities, forces and drag may have changed without any move, so a dynamic body still
      // gets its settings.
      if (e.mode == BodyMode::Dynamic) ApplyBodySettings(e, *own);
      continue;
    }
    const Vec3 pos = c.transform().Position();
    const Quat rot = c.transform().Rotation();
    if (e.mode == BodyMode::Dynamic) {
      ApplyBodySettings(e, *own);
      // Within the tolerance the body keeps its own pose, so rounding on the way through the
      // transform does not count as a move. A shift of 0.001 is past it and teleports the body.
      if (!e.hasPose || !SamePose(pos, rot, e.pos, e.rot, kTeleportTolerance)) {
        const btTransform t = ToBt(pos, rot);
        e.body->setWorldTransform(t);
        e.body->setInterpolationWorldTransform(t);
        e.pos = pos;
        e.rot = rot;
        e.hasPose = true;
        e.posePlacement = placement;
      }
    } else {
      // These bodies are led by their transforms, so even the smallest difference is passed on.
      if (!e.hasPose || pos != e.pos || rot != e.rot) {
        const btTransform t = ToBt(pos, rot);
        e.body->setWorldTransform(t);
        // Static colliders jump; kinematic ones get a velocity from the move (they push).
        if (e.mode == BodyMode::Static || !e.hasPose) e.body->setInterpolationWorldTransform(t);
        // Bullet passes over sleeping bodies when it refreshes bounds, so without this a moved
        // static collider would still be looked for in its old place.
        if (!e.body->isActive()) world->updateSingleAabb(e.body.get());
        e.pos = pos;
        e.rot = rot;
        e.hasPose = true;
      }
      // Noted even when the pose came out equal, so the next Sync can take the short way out
      // above.
      e.posePlacement = placement;
    }
  }
  // Joints come last because they look up bodies in the world and take their poses, which the loop
  // has just brought up to date.
  SyncJoints();
}

void PhysicsWorld::Impl::SyncJoints() {
  for (auto it = joints.begin(); it != joints.end();) {
    JointEntry& j = *it;
    Joint* joint = j.joint.Get();
    if (!joint) {
      DropConstraint(j);
      it = joints.erase(it);
      continue;
    }
    // Moves on before the early exits below; the current entry is not erased past this point.
    ++it;
    if (joint->broken_ || !joint->IsActiveAndEnabled() || joint->gameObject().IsDestroyed()) {
      DropConstraint(j);
      continue;
    }
    // A Rigidbody is stood for by the body of its main collider; without one in the world, a joint
    // to it cannot be made.
    auto bodyOf = [this](Rigidbody* rb) -> btRigidBody* {
      if (!rb || rb->gameObject().IsDestroyed() || !rb->gameObject().ActiveInHierarchy()) return nullptr;
      Collider* main = rb->MainCollider();
      ColliderEntry* e = main ? Find(*main) : nullptr;
      return e && e->inWorld ? e->body.get() : nullptr;
    };
    Rigidbody* own = joint->gameObject().GetComponent<Rigidbody>();
    if (!own && !j.warned) {
      LogError("joint on \"{}\" has no Rigidbody on its object and joins nothing", joint->gameObject().name);
      j.warned = true;
    }
    btRigidBody* a = bodyOf(own);
    Rigidbody* connected = joint->connectedBody.Get();
    // With no connected Rigidbody, Bullet's fixed body stands for the world.
    btRigidBody* b = connected ? bodyOf(connected) : &btTypedConstraint::getFixedBody();
    if (!a || !b) {
      DropConstraint(j);
      continue;
    }
    // A joint that still links the same bodies is kept, because making it again would take their
    // present poses as its rest pose.
    if (j.constraint && j.bodyA == a && j.bodyB == b) continue;
    DropConstraint(j);
    const btTransform ta = a->getWorldTransform();
    const btTransform tb = b->getWorldTransform();
    const Vec3 anchorWorld = joint->transform().TransformPoint(joint->anchor);
    btTransform frameA;
    frameA.setIdentity();
    // The anchor goes from world space into body A's space: for an unturned body at (5, 0, 0), a
    // world anchor at (5, 1, 0) becomes (0, 1, 0).
    frameA.setOrigin(ta.inverse() * ToBt(anchorWorld));
    if (auto* hinge = dynamic_cast<HingeJoint*>(joint)) {
      const btVector3 axisWorld = ToBt(Normalized(joint->transform().TransformDirection(hinge->axis)));
      // The transpose of a rotation is its inverse, so this turns the world axis into each body's
      // own space.
      const btVector3 axisA = ta.getBasis().transpose() * axisWorld;
      const btVector3 axisB = tb.getBasis().transpose() * axisWorld;
      const btVector3 pivotB = tb.inverse() * ToBt(anchorWorld);
      auto h = std::make_unique<btHingeConstraint>(*a, *b, frameA.getOrigin(), pivotB, axisA, axisB);
      if (hinge->useLimits) h->setLimit(hinge->minAngle * kDeg2Rad, hinge->maxAngle * kDeg2Rad);
      j.constraint = std::move(h);
    } else {
      // Chosen so that both frames coincide in the world at this moment; the joint then holds the
      // relative pose the bodies have now.
      const btTransform frameB = tb.inverse() * ta * frameA;
      j.constraint = std::make_unique<btFixedConstraint>(*a, *b, frameA, frameB);
    }
    if (std::isfinite(joint->breakForce))
      j.constraint->setBreakingImpulseThreshold(joint->breakForce * owner.scene_.time.fixedDeltaTime);
    // Bullet's flag has the opposite sense: true stops the linked bodies from colliding with each
    // other.
    world->addConstraint(j.constraint.get(), !joint->enableCollision);
    j.bodyA = a;
    j.bodyB = b;
  }
}

// Copies the simulated poses and velocities to the components. The pose is read back from the
// transform rather than taken from Bullet, so that rounding under a parent does not look like a
// move at the next Sync.
void PhysicsWorld::Impl::WriteBack() {
  for (auto& [serial, ep] : entries) {
    ColliderEntry& e = *ep;
    if (!e.inWorld || e.mode != BodyMode::Dynamic || !e.token->alive) continue;
    Collider& c = *e.collider;
    const btTransform& t = e.body->getWorldTransform();
    c.transform().SetPosition(FromBt(t.getOrigin()));
    c.transform().SetRotation(FromBt(t.getRotation()));
    e.pos = c.transform().Position();
    e.rot = c.transform().Rotation();
    // Read after both setters, as each of them changes the placement.
    e.posePlacement = c.transform().PlacementVersion();
    if (Rigidbody* rb = c.gameObject().GetComponent<Rigidbody>()) {
      // Written directly rather than through the setters, which would mark the simulated velocity
      // as a request for the next Sync.
      rb->velocity_ = FromBt(e.body->getLinearVelocity());
      rb->angularVelocity_ = FromBt(e.body->getAngularVelocity());
    }
  }
  for (auto& j : joints) {
    // Bullet switches off a constraint whose impulse passed its threshold, which is how a break is
    // noticed. The flag on the joint keeps SyncJoints from making it again.
    if (!j.constraint || j.constraint->isEnabled()) continue;
    if (Joint* joint = j.joint.Get()) joint->broken_ = true;
    DropConstraint(j);
  }
}

// Turns Bullet's contact manifolds into a list with one entry per touching pair, sorted by
// serials. DispatchContacts keeps that order, which the binary search in Touching needs.
std::vector<PhysicsWorld::Impl::PairInfo> PhysicsWorld::Impl::CollectTouching() {
  std::vector<PairInfo> all;
  const int n = dispatcher->getNumManifolds();
  for (int i = 0; i < n; ++i) {
    btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    const ColliderEntry* e0 = EntryOf(m->getBody0());
    const ColliderEntry* e1 = EntryOf(m->getBody1());
    if (!e0 || !e1 || !e0->inWorld || !e1->inWorld) continue;
    // The smallest distance is the deepest contact, since overlap counts as negative.
    int best = 0;
    for (int p = 1; p < points; ++p)
      if (m->getContactPoint(p).getDistance() < m->getContactPoint(best).getDistance()) best = p;
    const btManifoldPoint& pt = m->getContactPoint(best);
    // Bullet keeps contact points for shapes that are near but apart; a gap of 0.01 is dropped
    // here, while one of 0.004 still counts as touching.
    if (pt.getDistance() > kTouchDistance) continue;
    // Bullet's order of the two bodies says nothing about their serials. With serials 9 and 4, the
    // second body becomes the lower one and the normal is turned round.
    const bool flip = e0->serial > e1->serial;
    const ColliderEntry* lo = flip ? e1 : e0;
    const ColliderEntry* hi = flip ? e0 : e1;
    PairInfo info;
    info.lo = lo->serial;
    info.hi = hi->serial;
    info.distance = pt.getDistance();
    info.point = FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * btScalar(0.5));
    // The normal on body 1 points toward body 0.
    const Vec3 towardBody0 = FromBt(pt.m_normalWorldOnB);
    info.normalTowardLo = flip ? -towardBody0 : towardBody0;
    all.push_back(info);
  }
  // One entry per pair, in serial order: of a pair's manifolds, the first nearest one.
  std::stable_sort(all.begin(), all.end(),
                   [](const PairInfo& a, const PairInfo& b) { return a.lo != b.lo ? a.lo < b.lo : a.hi < b.hi; });
  std::vector<PairInfo> out;
  out.reserve(all.size());
  for (const PairInfo& info : all) {
    // Sorting put the manifolds of a pair next to each other, so it is enough to look at the last
    // one kept.
    if (!out.empty() && out.back().lo == info.lo && out.back().hi == info.hi) {
      if (info.distance < out.back().distance) out.back() = info;
    } else {
      out.push_back(info);
    }
  }
  return out;
}

bool PhysicsWorld::Impl::Takes(const ColliderEntry* e) const {
  // The token is tested before the collider is touched, as the pointer may lead to a destroyed
  // component.
  if (!e || !e->token->alive || !e->inWorld) return false;
  const Collider& c = *e->collider;
  return c.IsActiveAndEnabled() && !c.gameObject().IsDestroyed();
}

// Reports pairs that touch now but did not after the step before: one that stays in contact is
// reported once, and one that parts and meets again is reported again. For each pair the lower
// serial's object hears first.
void PhysicsWorld::Impl::DispatchContacts() {
  const std::vector<PairInfo> now = CollectTouching();
  std::vector<PairInfo> entered;
  std::vector<std::pair<long, long>> next;
  next.reserve(now.size());
  for (const PairInfo& p : now) {
    if (!Touching(p.lo, p.hi)) entered.push_back(p);
    next.emplace_back(p.lo, p.hi);
  }
  // Replaced before any handler runs, so AreTouching called from a handler already answers for
  // this step.
  touching = std::move(next);

  // Handlers may destroy colliders (at once when the scene is not playing), so both sides
  // are looked up again before every call.
  auto live = [this](long serial) -> ColliderEntry* {
    auto it = entries.find(serial);
    return it != entries.end() && Takes(it->second.get()) ? it->second.get() : nullptr;
  };
  for (const PairInfo& p : entered) {
    for (int side = 0; side < 2; ++side) {
      const long selfSerial = side == 0 ? p.lo : p.hi;
      const long otherSerial = side == 0 ? p.hi : p.lo;
      ColliderEntry* self = live(selfSerial);
      ColliderEntry* other = live(otherSerial);
      if (!self || !other) break;
      // One trigger is enough to make it a trigger event for both objects.
      const bool trigger = self->collider->isTrigger || other->collider->isTrigger;
      GameObject& object = self->collider->gameObject();
      // A handler may add components to the object or destroy some, so the loop runs over a copy;
      // the tokens tell which are still alive.
      std::vector<std::pair<Component*, std::shared_ptr<LifeToken>>> targets;
      for (const auto& comp : object.Components()) targets.emplace_back(comp.get(), comp->LifeOf().Token());
      for (auto& [comp, token] : targets) {
        other = live(otherSerial);
        if (!token->alive || !live(selfSerial) || !other) break;
        if (!comp->IsActiveAndEnabled()) continue;
        if (trigger) {
          comp->OnTriggerEnter(*other->collider);
        } else {
          Collision collision;
          collision.collider = other->collider;
          collision.gameObject = &other->collider->gameObject();
          collision.point = p.point;
          // The normal points toward the object that is told, so it is turned round for the higher
          // serial.
          collision.normal = side == 0 ? p.normalTowardLo : -p.normalTowardLo;
          comp->OnCollisionEnter(collision);
        }
      }
    }
  }
}

// ---- PhysicsWorld ----

Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this)) {}
PhysicsWorld::~PhysicsWorld() = default;

// The world is made on first use and belongs to the scene as one of its systems.
PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
  if (auto* w = scene.GetSystem<PhysicsWorld>()) return *w;
  return *scene.AddSystem(std::make_unique<PhysicsWorld>(scene));
}

// Registering twice changes nothing. The shape and body are left to the next Sync, so fields set
// after Awake still count.
void PhysicsWorld::Register(Collider& c) {
  if (impl_->Find(c)) return;
  auto e = std::make_unique<ColliderEntry>();
  e->collider = &c;
  e->token = c.LifeOf().Token();
  e->serial = c.serial_;
  e->object = &c.gameObject();
  e->kind = Impl::KindOf(c);
  e->isTrigger = c.isTrigger;
  impl_->entries[c.serial_] = std::move(e);
}

// Nothing to record: Sync finds the Rigidbody through the collider's object.
void PhysicsWorld::Register(Rigidbody&) {}

void PhysicsWorld::Register(Joint& j) {
  for (const auto& entry : impl_->joints)
    if (entry.joint.Get() == &j) return;
  impl_->joints.emplace_back();
  impl_->joints.back().joint = Ref<Joint>(&j);
}

void PhysicsWorld::OnComponentRemoved(Component& c) {
  if (auto* col = dynamic_cast<Collider*>(&c)) {
    auto it = impl_->entries.find(col->serial_);
    if (it == impl_->entries.end()) return;
    impl_->RemoveFromWorld(*it->second);
    // Dropped here as well, because RemoveFromWorld does nothing for an entry outside the world,
    // and a rebuild that ended without a shape leaves its pairs behind.
    impl_->DropPairsOf(col->serial_);
    impl_->entries.erase(it);
  } else if (auto* joint = dynamic_cast<Joint*>(&c)) {
    for (auto it = impl_->joints.begin(); it != impl_->joints.end(); ++it) {
      if (it->joint.Get() != joint) continue;
      impl_->DropConstraint(*it);
      impl_->joints.erase(it);
      break;
    }
  }
}

void PhysicsWorld::SyncTransforms() {
  for (auto& [serial, e] : impl_->entries) e->isTrigger = e->collider->isTrigger;
  impl_->Sync();
  // Brings the bounds of moved kinematic and dynamic bodies up to date, so that a query between
  // steps finds them where they are now.
  impl_->world->updateAabbs();
}

// The order matters: settings and poses go in before the simulation, and handlers run after
// WriteBack, so they see transforms at their new places.
void PhysicsWorld::OnFixedStep(Scene&, float dt) {
  impl_->world->setGravity(ToBt(gravity));
  for (auto& [serial, e] : impl_->entries)
    if (e->token->alive) e->isTrigger = e->collider->isTrigger;
  impl_->Sync();
  // With 0 substeps Bullet takes a single step of exactly dt instead of dividing time by its own
  // clock.
  impl_->world->stepSimulation(dt, 0, dt);
  impl_->WriteBack();
  impl_->DispatchContacts();
}

namespace {
bool ValidLayer(int layer) { return layer >= 0 && layer < kLayerCount; }
}  // namespace

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) {
    LogError("IgnoreLayerCollision({}, {}): layers go from 0 to {}", a, b, kLayerCount - 1);
    return;
  }
  // Nothing to do when the layers already stand as asked, which spares the rebuilds below.
  if (LayersCollide(a, b) == !ignore) return;
  // Stored both ways so that LayersCollide need look in one place: for layers 3 and 5, bit 5 is
  // set for layer 3 and bit 3 for layer 5. For a layer with itself the second round repeats the
  // first.
  for (auto [self, other] : {std::make_pair(a, b), std::make_pair(b, a)}) {
    if (ignore)
      ignoredLayers_[self] |= 1u << other;
    else
      ignoredLayers_[self] &= ~(1u << other);
  }
  // Bullet filters a pair only when it first finds it, so the bodies of both layers go in again.
  for (auto& [serial, e] : impl_->entries)
    if (e->token->alive && (e->key.layer == a || e->key.layer == b)) e->collider->MarkDirty();
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
  // A collider on a layer out of range meets every other, as if on the default layer.
  if (!ValidLayer(a) || !ValidLayer(b)) return true;
  return (ignoredLayers_[a] & (1u << b)) == 0;
}

// Answers from the last step's contacts; moving a transform or running a query does not bring in
// new pairs.
bool PhysicsWorld::AreTouching(const Collider& a, const Collider& b) const {
  return impl_->Touching(a.serial_, b.serial_);
}

namespace {

float RayLength(float maxDistance) {
  // Zero, negative, infinite and not-a-number lengths count as no limit.
  return (maxDistance > 0.f && std::isfinite(maxDistance)) ? maxDistance : kUnlimitedRay;
}

struct AllRayHits : btCollisionWorld::AllHitsRayResultCallback {
  AllRayHits(const btVector3& from, const btVector3& to, bool triggers)
      : AllHitsRayResultCallback(from, to), hitTriggers(triggers) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const auto* e = PhysicsWorld::Impl::EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    if (!e || !e->inWorld) return false;
    if (!hitTriggers && e->isTrigger) return false;
    return AllHitsRayResultCallback::needsCollision(proxy);
  }
  bool hitTriggers;
};

}  // namespace

// Lists the hits along the ray from nearest to farthest. A mesh collider may appear more than
// once, as a ray can cross several of its triangles.
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 bool hitTriggers) {
  std::vector<RaycastHit> out;
  const Vec3 dir = Normalized(direction);
  // Without a direction there is no ray, so the result is empty.
  if (dir == Vec3(0.f)) return out;
  SyncTransforms();
  const float length = RayLength(maxDistance);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
  AllRayHits cb(from, to, hitTriggers);
  impl_->world->rayTest(from, to, cb);
  for (int i = 0; i < cb.m_collisionObjects.size(); ++i) {
    const auto* e = Impl::EntryOf(cb.m_collisionObjects[i]);
    if (!e) continue;
    RaycastHit hit;
    hit.collider = e->collider;
    hit.rigidbody = e->collider->attachedRigidbody();
    hit.point = FromBt(cb.m_hitPointWorld[i]);
    hit.normal = Normalized(FromBt(cb.m_hitNormalWorld[i]));
    // Bullet gives the hit as a share of the ray: 0.25 of a length of 40 is 10.
    hit.distance = cb.m_hitFractions[i] * length;
    out.push_back(hit);
  }
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) {
    // Equal distances are settled by creation order, which keeps the result repeatable.
    return a.distance != b.distance ? a.distance < b.distance : a.collider->Serial() < b.collider->Serial();
  });
  return out;
}

bool PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance,
                           bool hitTriggers) {
  const std::vector<RaycastHit> hits = RaycastAll(origin, direction, maxDistance, hitTriggers);
  // The caller's hit is left as it was when nothing is met.
  if (hits.empty()) return false;
  hit = hits.front();
  return true;
}

// Returns the overlapped colliders in creation order. The set holds serials, so one collider with
// several contact points is listed once. A negative radius counts as 0.
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, bool hitTriggers) {
  SyncTransforms();
  btSphereShape sphere(std::max(radius, 0.f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(ToBt(center, kIdentity));
  struct Collect : btCollisionWorld::ContactResultCallback {
    std::set<long> found;
    bool triggers = true;
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const auto* e = Impl::EntryOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
      return e && e->inWorld && (triggers || !e->isTrigger);
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                             const btCollisionObjectWrapper* w1, int, int) override {
      // Bullet also reports points that are close but still apart; a positive distance is no
      // overlap.
      if (cp.getDistance() > 0) return 0;
      for (const auto* w : {w0, w1})
        if (const auto* e = Impl::EntryOf(w->getCollisionObject())) found.insert(e->serial);
      return 0;
    }
  } collect;
  collect.triggers = hitTriggers;
  impl_->world->contactTest(&probe, collect);
  std::vector<Collider*> out;
  for (long serial : collect.found) {
    auto it = impl_->entries.find(serial);
    if (it != impl_->entries.end()) out.push_back(it->second->collider);
  }
  return out;
}

// ---- Rigidbody and joint accessors ----

Vec3 Rigidbody::Velocity() const { return velocity_; }
void Rigidbody::SetVelocity(const Vec3& v) {
  // Kept at once so that Velocity reads it back before the next step; the flag makes Sync pass it
  // to the body.
  velocity_ = v;
  velocitySet_ = true;
}
Vec3 Rigidbody::AngularVelocity() const { return angularVelocity_; }
void Rigidbody::SetAngularVelocity(const Vec3& w) {
  angularVelocity_ = w;
  angularVelocitySet_ = true;
}
// Forces add up until Sync hands over their sum.
void Rigidbody::AddForce(const Vec3& f) { pendingForce_ += f; }
void Rigidbody::AddImpulse(const Vec3& i) { pendingImpulse_ += i; }

float HingeJoint::Angle() const {
  auto* world = scene().GetSystem<PhysicsWorld>();
  if (!world) return 0.f;
  for (auto& j : world->impl().joints) {
    if (j.joint.Get() != this || !j.constraint) continue;
    // SyncJoints makes a hinge constraint for each HingeJoint it joins, so the cast fits.
    auto* hinge = static_cast<btHingeConstraint*>(j.constraint.get());
    return hinge->getHingeAngle() * kRad2Deg;
  }
  return 0.f;
}

}  // namespace engine
