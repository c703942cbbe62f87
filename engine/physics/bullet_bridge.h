#pragma once
// Internal to engine_physics: the Bullet objects behind the world and its colliders.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"

namespace engine {

class Mesh;

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }
inline Vec3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline Quat FromBt(const btQuaternion& q) {
  return Quat(static_cast<float>(q.w()), static_cast<float>(q.x()), static_cast<float>(q.y()),
              static_cast<float>(q.z()));
}

// How a collider's body moves: by its transform without velocity (static), by its
// transform with velocity (kinematic), or by physics (dynamic).
enum class BodyMode { Static, Kinematic, Dynamic };

// What a collider is; a collider never changes its class, so this is found once.
enum class ShapeKind { None, Box, Sphere, Capsule, Character, Mesh };

// Everything that decides the Bullet shape and body; a change rebuilds them.
struct ShapeKey {
  ShapeKind kind = ShapeKind::None;
  Vec3 a{0.f};
  Vec3 center{0.f};
  Vec3 scale{1.f};
  const Mesh* mesh = nullptr;
  uint64_t meshVersion = 0;
  bool convex = false;
  bool trigger = false;
  int layer = 0;  // a new layer re-adds the body, so Bullet filters its pairs again
  BodyMode mode = BodyMode::Static;
  bool operator==(const ShapeKey&) const = default;
};

struct ColliderEntry {
  Collider* collider = nullptr;
  std::shared_ptr<LifeToken> token;
  long serial = 0;
  GameObject* object = nullptr;
  Rigidbody* attached = nullptr;
  ShapeKind kind = ShapeKind::None;
  bool isTrigger = false;
  BodyMode mode = BodyMode::Static;
  ShapeKey key;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> child;  // the real shape when `shape` is its offset wrapper
  std::unique_ptr<btTriangleMesh> triangles;
  std::shared_ptr<Mesh> heldMesh;  // keeps the mesh the shape was built from
  std::unique_ptr<btRigidBody> body;
  float mass = 0.f;
  bool inWorld = false;
  bool hasPose = false;
  Vec3 pos{0.f};  // last pose given to or taken from Bullet
  Quat rot{kIdentity};
  // The collider's placement (Transform::PlacementVersion) at which `pos`/`rot` were its pose,
  // and at which `scale` was measured: while the placement stays, neither is measured again.
  uint64_t posePlacement = ~uint64_t{0};
  uint64_t scalePlacement = ~uint64_t{0};
  Vec3 scale{1.f};
};

struct JointEntry {
  Ref<Joint> joint;
  std::unique_ptr<btTypedConstraint> constraint;
  btRigidBody* bodyA = nullptr;
  btRigidBody* bodyB = nullptr;
  bool warned = false;
};

struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  PhysicsWorld::Impl* impl = nullptr;
};

struct PhysicsWorld::Impl {
  explicit Impl(PhysicsWorld& owner);
  ~Impl();

  struct PairInfo {
    long lo = 0, hi = 0;
    float distance = 0.f;
    Vec3 point{0.f};
    Vec3 normalTowardLo{0.f};
  };

  static ColliderEntry* EntryOf(const btCollisionObject* o);
  ColliderEntry* Find(const Collider& c);
  const ColliderEntry* Find(const Collider& c) const;
  bool Pairable(const ColliderEntry& a, const ColliderEntry& b) const;
  bool Takes(const ColliderEntry* e) const;
  static ShapeKind KindOf(const Collider& c);
  // `attached` is the collider's attachedRigidbody().
  BodyMode ModeOf(const ColliderEntry& e, Rigidbody* own, Rigidbody* attached) const;
  ShapeKey KeyOf(ColliderEntry& e, BodyMode mode) const;
  bool BuildShape(ColliderEntry& e, const Collider& c, BodyMode mode);
  void Rebuild(ColliderEntry& e, Collider& c, BodyMode mode, Rigidbody* own);
  void ApplyBodySettings(ColliderEntry& e, Rigidbody& rb);
  void RemoveFromWorld(ColliderEntry& e, bool keepPairs = false);
  void DropPairsOf(long serial);
  void DropConstraint(JointEntry& j);
  void Sync();
  void SyncJoints();
  void WriteBack();
  bool Touching(long a, long b) const;
  std::vector<PairInfo> CollectTouching();
  void DispatchContacts();

  PhysicsWorld& owner;
  btDefaultCollisionConfiguration config;
  std::unique_ptr<btCollisionDispatcher> dispatcher;
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PairFilter filter;
  std::unique_ptr<btDiscreteDynamicsWorld> world;
  // By collider serial: iteration follows creation order.
  std::map<long, std::unique_ptr<ColliderEntry>> entries;
  std::list<JointEntry> joints;
  // The pairs touching as of the last step, (lower serial, higher serial), sorted.
  std::vector<std::pair<long, long>> touching;
};

}  // namespace engine
