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
  for (Transform* t = &transform(); t; t = t->Parent())
    if (auto* rb = t->gameObject().GetComponent<Rigidbody>()) return rb;
  return nullptr;
}

void Rigidbody::Awake() { PhysicsWorld::Of(scene()).Register(*this); }
void Joint::Awake() { PhysicsWorld::Of(scene()).Register(*this); }

Collider* Rigidbody::MainCollider() const {
  Collider* first = nullptr;
  for (const auto& component : gameObject().Components()) {
    auto* c = dynamic_cast<Collider*>(component.get());
    if (!c || !c->enabled) continue;
    if (!c->isTrigger) return c;
    if (!first) first = c;
  }
  return first;
}

}  // namespace engine
