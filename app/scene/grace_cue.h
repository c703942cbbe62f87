#pragma once
// Shows the grace time after a hit on the blob itself: while hits cost nothing its rim glows
// gold and pulses, so the player sees that the blob is shielded and for how long (the pulse
// quickens as the time runs out). With reduced motion the glow holds still.
#include "engine/core/component.h"
#include "engine/geometry/mesh.h"

class Player;
namespace engine {
class Material;
}

class GraceCue : public engine::Component {
 public:
  Player* player = nullptr;
  engine::Material* material = nullptr;  // the blob's surface
  bool reducedMotion = false;
  engine::Color glow{1.f, 0.78f, 0.2f, 1.f};

  void Start() override;
  void LateUpdate() override;
  // How strongly the cue shows now, 0 to 1.
  float Strength() const { return strength_; }

 private:
  void Remember();
  engine::Color baseRim_{1.f, 1.f, 1.f, 1.f};
  float baseRimPower_ = 0.f;
  bool hadRimPower_ = false;
  float strength_ = 0.f;
};
