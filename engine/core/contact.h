#pragma once
// What a contact handler is told about the other side of a contact.
#include "engine/core/math.h"

namespace engine {

class Collider;  // engine/physics
class GameObject;

struct Collision {
  Collider* collider = nullptr;      // the other object's collider
  GameObject* gameObject = nullptr;  // the other object
  Vec3 point{0.f};                   // a contact point in world space
  Vec3 normal{0.f};                  // contact normal pointing toward this object
};

}  // namespace engine
