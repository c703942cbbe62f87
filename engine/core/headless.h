#pragma once
// Steps a scene frame by frame with a fixed frame time, for headless runs and tests.
#include <functional>

#include "engine/core/scene.h"

namespace engine {

class HeadlessRunner {
 public:
  explicit HeadlessRunner(Scene& scene, float frameSeconds = 1.f / 60.f) : scene_(scene), frame_(frameSeconds) {}

  void Frame() { scene_.Step(frame_); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Steps until the game time reaches `seconds` of scaled time or `maxFrames` pass.
  void RunFor(double seconds, int maxFrames = 1000000);
  // Steps until `done` is true; returns false if `maxFrames` passed first.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 100000);

  // Queues pointer events for the next frame.
  void PointerDown(Vec2 p) { scene_.input.QueuePointer({PointerPhase::Down, p, 0}); }
  void Drag(Vec2 p) { scene_.input.QueuePointer({PointerPhase::Drag, p, 0}); }
  void PointerUp(Vec2 p) { scene_.input.QueuePointer({PointerPhase::Up, p, 0}); }

  float FrameSeconds() const { return frame_; }

 private:
  Scene& scene_;
  float frame_;
};

}  // namespace engine
