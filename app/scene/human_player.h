#pragma once
// A model of a person playing, for measuring how hard levels are. It takes the autopilot's
// finger and its start and continue taps, but steers as a person does: it knows only what
// the screen shows in front of the blob, acts on what it saw `reactionTime` seconds ago,
// moves the finger no faster than a hand does, misjudges positions and shapes a little, and
// learns a gate's shape only once the gate is on screen.
#include <deque>
#include <random>
#include <vector>

#include "app/scene/autopilot.h"

class HumanPlayer : public Autopilot {
 public:
  float reactionTime = 0.25f;  // seconds from seeing to acting
  float viewDistance = 32.f;   // farthest road distance ahead a person reads, units
  float fingerSpeed = 900.f;   // fastest finger movement, pixels per second
  float aimError = 0.18f;      // spread of the sideways aim, units (standard deviation)
  float shapeError = 0.12f;    // spread of the judged gate shape, as a fraction of its ratio
  float handTremor = 1.5f;     // spread of each finger movement, pixels
  unsigned noiseSeed = 1;      // the model's own random numbers, apart from the game's

  void Start() override;

 protected:
  void Steer() override;

 private:
  struct Thing {
    float along;    // distance along the track
    float lateral;  // offset across the road
    float half;     // half width (obstacles)
    float ratio;    // shape (gates)
  };
  struct Sight {
    double at = 0.0;
    std::vector<Thing> obstacles, pickups, gates;
  };

  Sight Look() const;
  // The newest sight at least reactionTime old (the first one before that much time passed).
  const Sight* Recalled() const;
  float ChooseOffset(const Sight& sight);
  float ChooseRatio(const Sight& sight);
  bool OnScreen(const engine::Vec3& p) const;
  float Gauss(float spread);

  std::deque<Sight> sights_;
  std::mt19937 rng_;
  float lane_ = 0.f;     // lane chosen last, units across the road
  float aimSlip_ = 0.f;  // this choice's aim error
  float gateAlong_ = -1.f;
  float judgedRatio_ = 1.f;
};

// A player who taps to start and never steers: the measure of how soon a level punishes
// doing nothing.
class PassivePlayer : public Autopilot {
 protected:
  void Steer() override {}
};
