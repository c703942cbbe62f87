#pragma once
// A jelly piece: seated in a blob slot, flying into one, lying on the road as a pickup, or
// falling after it hit an obstacle. Its own mesh is hidden while it is part of the blob, whose
// merged surface draws it through its metaball node.
#include "engine/core/event.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"
#include "level/jelly_base.h"
#include "player/slot.h"

namespace engine {
class Rigidbody;
}
class MetaballNode;

// Inherited from JellyBase, in this order: jellyGo, jellyT, jellyMr.
class Jelly : public JellyBase {
 public:
  Jelly();

  // The piece's physics body; its constraints come from the template and are all removed when
  // the piece dies, so it falls freely.
  engine::Rigidbody* jelleRb = nullptr;
  // The ball the blob's surface reads for this piece.
  MetaballNode* metaball = nullptr;
  // Parent of the piece after it dies.
  engine::Transform* otherParent = nullptr;
  // The piece's share of the blob's volume.
  float volume = 0.1f;
  // True until the piece dies.
  bool isLive = true;
  // A free piece touched the blob (the blob's collider is tagged "Player").
  engine::Event<Jelly*> onCreate;
  // A live piece hit an obstacle (tagged "Enemy").
  engine::Event<Jelly*> onDead;
  // Seconds of the flight into a slot.
  float timeAnim = 0.25f;
  // The slot the piece belongs to; kept after the piece leaves or dies.
  engine::Ref<Slot> slotFollow;

  // Gives the piece a slot and lets it fly there from where it is now.
  void SetFollow(Slot* slot);
  // The flight into the slot, seating the piece at its end.
  engine::FrameTask FollowAnim();
  // Frees the slot, shows the piece's own mesh, drops it under `otherParent` with every
  // physics constraint removed, and destroys it one second later.
  void Dead();
  // Destroys the piece's scene object.
  void Destroy();

  void OnTriggerEnter(engine::Collider& other) override;
  void OnCollisionEnter(const engine::Collision& collision) override;

  bool IsAnimFollow() const { return isAnimFolow; }

 private:
  bool isAnimFolow = false;
  float time = 0.f;
  engine::Vec3 bufPos{0.f};
};
