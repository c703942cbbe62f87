#pragma once
// Collider components. A collider gives its object a shape in the physics world; with a
// Rigidbody on the same object the shape moves by physics, otherwise it follows the
// object's transform every physics step (a static collider). Shape fields may be set
// at any time: a change of size, radius, centre, scale or mesh is picked up at the next
// physics step or query. Colliders on inactive or destroyed objects, and disabled
// colliders, take part in nothing.
#include <cstdint>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Mesh;
class PhysicsWorld;
class Rigidbody;

// Collision layers: every collider is on one, and the physics world can be told that two
// layers never meet (PhysicsWorld::IgnoreLayerCollision).
constexpr int kDefaultLayer = 0;
constexpr int kLayerCount = 32;

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // A trigger reports overlaps (trigger-enter) and never pushes anything.
  bool isTrigger = false;
  // The collision layer, 0 to kLayerCount - 1; a change is taken up at the next step.
  int layer = kDefaultLayer;
  // Offset of the shape from the object's origin, in local space.
  Vec3 center{0.f};

  // The Rigidbody on this object or, failing that, on the nearest ancestor; null for none.
  // Kept until components or parents change anywhere (GameObject::StructureEpoch), since the
  // physics world asks it for every collider every step.
  Rigidbody* attachedRigidbody() const;
  // Forces the shape to be rebuilt at the next step (changes of the fields are found anyway).
  void MarkDirty() { dirty_ = true; }

  // Creation order of colliders; contacts are dispatched in this order.
  long Serial() const { return serial_; }

  void Awake() override;

 private:
  friend class PhysicsWorld;
  long serial_ = 0;
  bool dirty_ = true;
  mutable Rigidbody* attached_ = nullptr;
  mutable uint64_t attachedEpoch_ = 0;  // the StructureEpoch of attached_; 0 for none yet
};

// Box of `size` (full edge lengths) around `center`.
class BoxCollider final : public Collider {
 public:
  Vec3 size{1.f};
  bool HasFrameHooks() const override { return false; }
};

// Sphere; the radius grows with the largest absolute component of the object's scale.
class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
  bool HasFrameHooks() const override { return false; }
};

// Capsule along a local axis (0 = x, 1 = y, 2 = z); `height` includes both caps.
class CapsuleCollider final : public Collider {
 public:
  bool HasFrameHooks() const override { return false; }
  float radius = 0.5f;
  float height = 2.f;
  int direction = 1;
};

// Triangle mesh collider. The triangles are copied, so the mesh may be edited or replaced
// afterwards: a different mesh, or a new version of the same mesh (Mesh::MarkChanged),
// is taken up at the next step or query. A non-convex mesh collides as a fixed surface
// (static or kinematic); with `convex` its vertices' hull is used, which dynamic bodies need.
class MeshCollider : public Collider {
 public:
  std::shared_ptr<Mesh> sharedMesh;
  bool convex = false;
  void SetMesh(std::shared_ptr<Mesh> mesh) {
    sharedMesh = std::move(mesh);
    MarkDirty();
  }
};

}  // namespace engine
