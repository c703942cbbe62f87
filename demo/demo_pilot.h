#pragma once
// Scripted input for the demonstration scenes' --demo mode: holds keys over time spans, presses
// keys at moments and sweeps the mouse, through the same input the window fills. It runs before
// every other component in a frame, so the walker reads this frame's keys.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/math.h"

struct DemoScript {
  struct Hold {
    engine::Key key;
    double from, to;  // seconds of game time, [from, to)
  };
  struct Press {
    engine::Key key;
    double at;
  };
  struct Sweep {
    double from, to;
    engine::Vec2 pixelsPerSecond;
  };
  std::vector<Hold> holds;
  std::vector<Press> presses;
  std::vector<Sweep> sweeps;
  double length = 0.0;  // seconds the script runs
};

class DemoPilot : public engine::Component {
 public:
  DemoScript script;

  int ExecutionOrder() const override { return -1000; }
  void Start() override;
  void Update() override;
  // Presses made so far.
  int PressesMade() const { return pressesMade_; }

 private:
  engine::Vec2 mouse_{0.f};
  std::vector<bool> pressed_;
  std::vector<engine::Key> releaseNext_;
  int pressesMade_ = 0;
};
