#pragma once
// The autopilot plays the game through the real input path: it taps to start, keeps one
// finger down and drags it the way a player would, to steer round obstacles toward pickups
// on level stretches and to match each gate's shape on downhill stretches, and presses the
// continue button after a result. It only reads the game's state and queues pointer events.
#include <functional>

#include "app/scene/game_scene.h"
#include "app/scene/road_view.h"
#include "engine/core/component.h"
#include "engine/core/input.h"

class Autopilot : public engine::Component {
 public:
  GameScene* game = nullptr;
  // Largest finger movement per frame, pixels.
  float maxFingerStep = 45.f;
  // Seconds to look at a result before continuing.
  float resultPause = 1.2f;
  // Where the finger's events go: the scene's input when empty; a browser test hands them
  // to the page so they arrive as real touches.
  std::function<void(const engine::PointerEvent&)> emit;

  // Lifts the finger if it is down (before the autopilot is switched off).
  void Release();

  int ExecutionOrder() const override { return 1000; }
  void LateUpdate() override;

 protected:
  // One frame of play while the level runs.
  virtual void Steer();
  void Press(const engine::Vec2& p);
  void MoveFinger(const engine::Vec2& p);
  void Emit(engine::PointerPhase phase, const engine::Vec2& p);
  void Tap(const engine::Vec2& p);
  void StartRun();
  void Continue();
  float TargetOffset() const;
  float TargetRatio() const;
  // Distance along the track and signed lateral offset of a world point near the blob.
  bool TrackCoordinates(const engine::Vec3& p, float& along, float& lateral) const;
  // Queues a finger movement of `step` pixels (lifting and re-placing the finger near the
  // screen's edge).
  void DragBy(engine::Vec2 step);

  mutable RoadSamples road_;  // the track around the blob, sampled once per place it stands
  bool fingerDown_ = false;
  engine::Vec2 finger_{0.f};
  double waitUntil_ = 0.0;
  bool wasGame_ = false;
  double endedAt_ = -1.0;
};
