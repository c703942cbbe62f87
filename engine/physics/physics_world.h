#pragma once
// The physics world of a scene: Bullet behind a small adapter. The scene steps it once per
// fixed step (0.02 s, one Bullet step, no substeps) after the FixedUpdate hooks; it then
// reports the contacts that began in that step.
//
// A scene gets its world with PhysicsWorld::Of(scene) (colliders, bodies and joints do this
// on Awake), or by scene.AddSystem(std::make_unique<PhysicsWorld>(scene)) before any of them
// wakes. Set the world up with the scene: adding it lazily from inside another system's hook
// would add a system while the scene walks its systems.
// Colliders take part from their Awake on. A Rigidbody moves by its object's main collider
// (Rigidbody::MainCollider); a Rigidbody without a collider on its own object does nothing.
//
// Contacts. Two colliders touch when Bullet's collision pass of the step finds their
// shapes overlapping or within 0.005 units; that pass sees static and kinematic colliders
// where their transforms put them before the step, dynamic bodies where the previous step
// left them (or where code moved them). On the first
// step a pair touches, the world calls OnTriggerEnter (when either is a trigger) or
// OnCollisionEnter (otherwise) once; the pair fires again only after it has separated for
// a step, or after either side was disabled, deactivated or destroyed and came back.
// Pairs are reported when either side is a trigger, or when at least one side has a
// Rigidbody (its own or an ancestor's, kinematic or dynamic); two solid colliders without
// bodies (scene geometry) are never paired, nor two colliders of the same body, nor two
// colliders on layers the world ignores against each other (they neither touch nor push).
// New pairs are dispatched after the step, ordered by the colliders' creation order
// (lower serial of the pair first, then the higher). For each pair the hooks go first to
// every enabled component of the older collider's object (told about the newer one), then
// to every enabled component of the newer collider's object. A handler may destroy objects
// or change colliders: a component or collider that is destroyed, disabled or inactive by
// the time its turn comes is skipped.
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/scene.h"

namespace engine {

class Collider;
class Rigidbody;
class Joint;
class Transform;

struct RaycastHit {
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's attached body, if any
  Vec3 point{0.f};
  Vec3 normal{0.f};
  float distance = 0.f;
  Transform* transform() const;
};

class PhysicsWorld : public SceneSystem {
 public:
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  // The scene's world, added to the scene on first use.
  static PhysicsWorld& Of(Scene& scene);

  Vec3 gravity{0.f, -9.81f, 0.f};

  // Nearest hit along the ray from `origin` (direction need not be unit). Colliders that
  // contain the origin are not hit. With maxDistance <= 0 or infinity the ray has no limit.
  bool Raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit,
               float maxDistance = std::numeric_limits<float>::infinity(), bool hitTriggers = true);
  // Every hit along the ray, nearest first.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction,
                                     float maxDistance = std::numeric_limits<float>::infinity(),
                                     bool hitTriggers = true);
  // Colliders overlapping a sphere, in creation order.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, bool hitTriggers = true);

  // Brings the world up to date with the scene (new, changed and moved colliders) now.
  // Queries do this themselves.
  void SyncTransforms();

  // True while the two colliders are a touching pair (as of the last step).
  bool AreTouching(const Collider& a, const Collider& b) const;

  // Colliders on layers `a` and `b` (Collider::layer) never touch, or touch again, from the next
  // step on. Queries still find them. A layer outside 0 to kLayerCount - 1 is an error and
  // changes nothing.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool LayersCollide(int a, int b) const;

  // SceneSystem.
  void OnFixedStep(Scene& scene, float dt) override;
  void OnComponentRemoved(Component& c) override;

  // Internal: the components register themselves on Awake.
  void Register(Collider& c);
  void Register(Rigidbody& rb);
  void Register(Joint& j);
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  Scene& scene_;
  std::unique_ptr<Impl> impl_;
  uint32_t ignoredLayers_[32] = {};  // per layer, a bit for each layer it does not meet
};

}  // namespace engine
