#pragma once
// Time of a scene: frame time is real time scaled by timeScale.

namespace engine {

struct Time {
  float deltaTime = 0.f;          // scaled time of the current frame, seconds
  float unscaledDeltaTime = 0.f;  // real time of the current frame, seconds
  double time = 0.0;              // scaled time since start, seconds
  double unscaledTime = 0.0;      // real time since start, seconds
  float timeScale = 1.f;
  float fixedDeltaTime = 0.02f;        // physics step, seconds
  float maximumDeltaTime = 1.f / 3.f;  // frame time owed to physics is capped at this
  long frameCount = 0;

  // Time since start as the log lines print it.
  float realtimeSinceStartup() const { return static_cast<float>(unscaledTime); }
};

}  // namespace engine
