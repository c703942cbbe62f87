#include "player/jelly.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"

Jelly::Jelly() {
  RegisterOperation("Destroy", [this] { Destroy(); });
}

namespace {
// Frees `slot` if this piece is the one holding it; a slot already taken by another piece keeps it.
void Release(Slot* slot, const Jelly* piece) {
  if (slot && slot->jelly.Get() == piece) slot->jelly.Reset();
}
}  // namespace

void Jelly::SetFollow(Slot* slot) {
  if (!isLive || !slot) return;
  Release(slotFollow.Get(), this);
  slotFollow = slot;
  slot->jelly = this;
  bufPos = jellyT ? jellyT->Position() : transform().Position();
  time = 0.f;
  if (!isAnimFolow) StartTask(FollowAnim());
}

engine::FrameTask Jelly::FollowAnim() {
  isAnimFolow = true;
  engine::Transform& t = jellyT ? *jellyT : transform();
  while (isLive && time < timeAnim) {
    Slot* slot = slotFollow.Get();
    if (!slot || !slot->slotT) break;
    time += this->engine::Component::time().deltaTime;
    // The target is read every step, so the piece catches up with the moving blob.
    const engine::Vec3 target = slot->slotT->Position();
    t.SetPosition(bufPos + (target - bufPos) * engine::Clamp01(time / timeAnim));
    co_await engine::NextFrame();
  }
  isAnimFolow = false;
  // A piece that died during the flight keeps falling instead of being seated on the blob.
  Slot* slot = slotFollow.Get();
  if (!isLive || !slot || !slot->slotT) co_return;
  // Seated, the piece takes the blob's current shape: with the world scale it had in flight
  // kept, its box would stay at the shape the blob had at that moment and catch on a gate the
  // blob visibly fits.
  t.SetParent(slot->slotT);
  t.SetLocalPosition(engine::Vec3{0.f});
  t.SetLocalRotation(engine::kIdentity);
  t.SetLocalScale(engine::Vec3{1.f});
}

void Jelly::Dead() {
  Release(slotFollow.Get(), this);
  if (!isLive) return;
  isLive = false;
  if (jellyMr) jellyMr->enabled = true;
  (jellyT ? *jellyT : transform()).SetParent(otherParent);
  if (jelleRb) jelleRb->RemoveAllConstraints();
  // Loose, the piece meets everything again, the pieces still on the blob included.
  engine::GameObject& piece = jellyGo ? *jellyGo : gameObject();
  for (engine::Collider* c : piece.GetComponents<engine::Collider>()) c->layer = engine::kDefaultLayer;
  Invoke("Destroy", 1.f);
}

void Jelly::Destroy() { scene().Destroy(jellyGo ? jellyGo : &gameObject()); }

void Jelly::OnTriggerEnter(engine::Collider& other) {
  // A dead piece is falling off the road, not waiting to be caught.
  if (!isLive || slotFollow.Get() || !other.gameObject().CompareTag("Player")) return;
  onCreate.Invoke(this);
  if (jellyMr) jellyMr->enabled = false;
}

void Jelly::OnCollisionEnter(const engine::Collision& collision) {
  if (!isLive) return;
  const engine::GameObject* other = collision.collider ? &collision.collider->gameObject() : collision.gameObject;
  if (other && other->CompareTag("Enemy")) onDead.Invoke(this);
}
