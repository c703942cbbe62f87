#include "player/jelly_wobble.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "player/jelly.h"
#include "player/player.h"

namespace {
constexpr float kStep =
    1.f / 120.f;  // fixed spring step: stable at the stiffness used, same result for the same frames
constexpr int kMaxStepsPerFrame = 12;  // a long frame settles instead of taking seconds of steps

// The piece's slot transform while it is seated there (a child of the slot, no flight running).
engine::Transform* SeatOf(const Jelly& piece) {
  const Slot* slot = piece.slotFollow.Get();
  if (!piece.isLive || piece.IsAnimFollow() || !slot || !slot->slotT || !piece.jellyT) return nullptr;
  return piece.jellyT->Parent() == slot->slotT ? slot->slotT : nullptr;
}
}  // namespace

void JellyWobble::LateUpdate() {
  const float dt = time().deltaTime;
  if (!player || dt <= 0.f) return;
  owed_ = std::min(owed_ + dt, kStep * kMaxStepsPerFrame);
  int steps = 0;
  while (owed_ >= kStep) {
    owed_ -= kStep;
    ++steps;
  }
  std::unordered_map<const Jelly*, State> next;
  for (const engine::Ref<Jelly>& ref : player->gameJelly) {
    Jelly* piece = ref.Get();
    if (!piece) continue;
    engine::Transform* seat = SeatOf(*piece);
    if (!seat) continue;
    const engine::Vec3 slotNow = seat->Position();
    auto found = states_.find(piece);
    State s;
    engine::Vec3 slotAccel{0.f};
    if (found == states_.end()) {
      s.slotPosition = slotNow;  // just seated: at rest on its slot
    } else {
      s = found->second;
      const engine::Vec3 slotVelocity = (slotNow - s.slotPosition) / dt;
      if (s.moving) slotAccel = (slotVelocity - s.slotVelocity) / dt;
      s.slotVelocity = slotVelocity;
      s.slotPosition = slotNow;
      s.moving = true;
    }
    // The piece is pulled back to its slot and pushed the other way as the slot speeds up.
    for (int i = 0; i < steps; ++i) {
      s.velocity += (-stiffness * s.offset - damping * s.velocity - slotAccel) * kStep;
      s.offset += s.velocity * kStep;
    }
    // Held within reach of the slot, measured in the blob's model units.
    engine::Vec3 local = seat->InverseTransformPoint(slotNow + s.offset);
    const float length = glm::length(local);
    if (length > reach) {
      local *= reach / length;
      s.offset = seat->TransformPoint(local) - slotNow;
      const engine::Vec3 out = engine::Normalized(s.offset);
      const float outward = glm::dot(s.velocity, out);
      if (outward > 0.f) s.velocity -= out * outward;
    }
    piece->jellyT->SetLocalPosition(local);
    next.emplace(piece, s);
  }
  states_ = std::move(next);
}

void JellyWobble::Kick(const engine::Vec3& velocity) {
  for (auto& entry : states_) entry.second.velocity += velocity;
}

void JellyWobble::KickAwayFrom(const engine::Vec3& from, float speed) {
  for (auto& entry : states_) {
    const engine::Vec3 away = engine::Normalized(entry.second.slotPosition + entry.second.offset - from);
    entry.second.velocity += away * speed;
  }
}

engine::Vec3 JellyWobble::Offset(const Jelly* piece) const {
  return states_.count(piece) && piece->jellyT ? piece->jellyT->LocalPosition() : engine::Vec3{0.f};
}
