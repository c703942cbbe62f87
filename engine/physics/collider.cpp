/*
 * Registers colliders and joints with the scene's physics world when they awake, and finds which
 * Rigidbody a collider belongs to and which collider stands for a Rigidbody. Both answers are
 * cached, one by structure epoch, the other by component count.
 */
#include "engine/physics/collider.h"

#include "engine/core/game_object.h"
#include "engine/physics/joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace engine {

namespace {
long nextColliderSerial = 1;
}

Collider::Collider() : serial_(nextColliderSerial++) {}
Collider::~Collider() = default;

void Collider::Awake() { PhysicsWorld::Of(scene()).Register(*this); }

Rigidbody* Collider::attachedRigidbody() const {
  const uint64_t epoch = GameObject::StructureEpoch();
  if (attachedEpoch_ != epoch) {
    // A null result is cached too, so a collider without a body does not climb its ancestors again
    // until the epoch changes.
    attached_ = nullptr;
    for (Transform* t = &transform(); t && !attached_; t = t->Parent())
      attached_ = t->gameObject().GetComponent<Rigidbody>();
    attachedEpoch_ = epoch;
  }
  return attached_;
}

void Rigidbody::Awake() { PhysicsWorld::Of(scene()).Register(*this); }
void Joint::Awake() { PhysicsWorld::Of(scene()).Register(*this); }

Collider* Rigidbody::MainCollider() const {
  // Components are only ever added, so the list of colliders is found again only when the
  // object has more components than when it was last found.
  const auto& components = gameObject().Components();
  if (components.size() != componentsSeen_) {
    colliders_.clear();
    for (const auto& component : components)
      if (auto* c = dynamic_cast<Collider*>(component.get())) colliders_.push_back(c);
    componentsSeen_ = components.size();
  }
  // An enabled solid collider wins over an earlier trigger; null means none is enabled.
  Collider* first = nullptr;
  for (Collider* c : colliders_) {
    if (!c->enabled) continue;
    if (!c->isTrigger) return c;
    if (!first) first = c;
  }
  return first;
}

}  // namespace engine
