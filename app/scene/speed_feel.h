#pragma once
// Makes the blob's speed felt: the camera's field of view widens as the blob goes faster, and
// above a cruising speed thin streaks rush past at both sides of the screen, more and
// brighter the faster it goes (downhill, and on later levels). With reduced motion the view
// keeps its angle and no streaks are drawn.
#include <vector>

#include "engine/core/component.h"

class Player;
namespace engine {
class Camera;
class Image;
class Transform;
}  // namespace engine

class SpeedFeel : public engine::Component {
 public:
  Player* player = nullptr;
  engine::Transform* hudRoot = nullptr;  // the HUD canvas: the streaks are drawn there
  bool reducedMotion = false;
  float cruiseSpeed = 7.f;   // no streaks and the base view up to this speed, units a second
  float fullSpeed = 16.f;    // streaks at their strongest from this speed on
  float fovPerSpeed = 0.9f;  // degrees wider per unit a second above the cruise speed
  float maxExtraFov = 12.f;
  int streakCount = 12;

  void Start() override;
  void LateUpdate() override;
  // The smoothed speed of the blob along the road, and how strongly the streaks show (0 to 1).
  float Speed() const { return speed_; }
  float Intensity() const { return intensity_; }
  float ExtraFov() const { return extraFov_; }

 private:
  struct Streak {
    engine::Image* image = nullptr;
    float x = 0.f;      // canvas units from the left
    float phase = 0.f;  // 0 to 1 along its run down the screen
    float rate = 1.f;
  };
  engine::Camera* camera_ = nullptr;
  float baseFov_ = 60.f;
  float lastDistance_ = 0.f;
  bool wasMoving_ = false;
  float speed_ = 0.f;
  float intensity_ = 0.f;
  float extraFov_ = 0.f;
  std::vector<Streak> streaks_;
};
