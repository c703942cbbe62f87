#pragma once
// Jelly motion of the blob: every seated piece hangs on its slot by a damped spring, so it lags
// behind when the blob turns, changes shape or lands, overshoots a little and settles. The lag is
// held within `reach` of the slot (in the blob's model units), so a piece never strays from its
// place in the blob. The motion is stepped at a fixed rate: the same frames give the same wobble.
#include <unordered_map>

#include "engine/core/component.h"
#include "engine/core/math.h"

class Player;
class Jelly;

class JellyWobble : public engine::Component {
 public:
  // Whose seated pieces wobble.
  Player* player = nullptr;
  // Spring rate (per second squared) and damping (per second) of each piece on its slot.
  float stiffness = 260.f;
  float damping = 12.f;
  // Farthest a piece may lag from its slot, in the blob's model units.
  float reach = 0.07f;

  // Pushes every seated piece by `velocity` (world units per second), as a knock does.
  void Kick(const engine::Vec3& velocity);
  // A push away from `from`, for the pieces left when a piece is knocked off there.
  void KickAwayFrom(const engine::Vec3& from, float speed);

  void LateUpdate() override;

  // A seated piece's offset from its slot in model units (zero for pieces not followed).
  engine::Vec3 Offset(const Jelly* piece) const;

 private:
  // A piece's lag behind its slot, in world units, and the slot's own motion at the last frame.
  struct State {
    engine::Vec3 offset{0.f};
    engine::Vec3 velocity{0.f};  // of the offset
    engine::Vec3 slotPosition{0.f};
    engine::Vec3 slotVelocity{0.f};
    bool moving = false;  // slotVelocity is known (from the second frame on)
  };
  std::unordered_map<const Jelly*, State> states_;
  float owed_ = 0.f;
};
