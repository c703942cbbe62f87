#include "engine/physics/physics_world.h"

#include "engine/core/game_object.h"
#include "engine/physics/physics.h"

namespace engine {

struct PhysicsWorld::Impl {};

Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Of(Scene& scene) {
  if (auto* w = scene.GetSystem<PhysicsWorld>()) return *w;
  return *scene.AddSystem(std::make_unique<PhysicsWorld>(scene));
}

bool PhysicsWorld::Raycast(const Vec3&, const Vec3&, RaycastHit&, float, bool) { return false; }
std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3&, const Vec3&, float, bool) { return {}; }
std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3&, float, bool) { return {}; }
void PhysicsWorld::SyncTransforms() {}
bool PhysicsWorld::AreTouching(const Collider&, const Collider&) const { return false; }
void PhysicsWorld::OnFixedStep(Scene&, float) {}
void PhysicsWorld::OnComponentRemoved(Component&) {}
void PhysicsWorld::Register(Collider&) {}
void PhysicsWorld::Register(Rigidbody&) {}
void PhysicsWorld::Register(Joint&) {}

Vec3 Rigidbody::Velocity() const { return velocity_; }
void Rigidbody::SetVelocity(const Vec3& v) { velocity_ = v; velocitySet_ = true; }
Vec3 Rigidbody::AngularVelocity() const { return angularVelocity_; }
void Rigidbody::SetAngularVelocity(const Vec3& w) { angularVelocity_ = w; angularVelocitySet_ = true; }
void Rigidbody::AddForce(const Vec3& f) { pendingForce_ += f; }
void Rigidbody::AddImpulse(const Vec3& i) { pendingImpulse_ += i; }
float HingeJoint::Angle() const { return 0.f; }

}  // namespace engine
