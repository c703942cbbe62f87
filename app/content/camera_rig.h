#pragma once
// The camera rig that the player moves along the track, with the main camera below it.
#include "app/content/camera_fade.h"
#include "engine/anim/animator.h"
#include "engine/core/scene.h"

namespace content {

// Eases the camera between its placements: the animator's integer "PosId" picks one
// (0: behind and above the blob on level stretches, 1: lower and closer for the gates).
class CameraPlacement : public engine::Component {
 public:
  engine::Animator* animator = nullptr;
  struct Pose {
    engine::Vec3 position;
    engine::Vec3 euler;
  };
  Pose poses[2] = {{{0.f, 3.6f, -6.4f}, {19.f, 0.f, 0.f}}, {{0.f, 2.7f, -5.6f}, {13.f, 0.f, 0.f}}};
  float speed = 3.f;  // share of the remaining way covered per second
  // A shake laid over the placement, in camera-local units; it fades back by itself.
  void Shake(float amplitude, float seconds);
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Vec3 base_{0.f};  // the eased placement, without the shake
  float shakeAmplitude_ = 0.f;
  float shakeLeft_ = 0.f, shakeSeconds_ = 0.f;
};

struct CameraRig {
  engine::Transform* rig = nullptr;
  engine::Animator* cameraAnim = nullptr;
  CameraPlacement* placement = nullptr;
  CameraFade* fade = nullptr;
};

CameraRig BuildCameraRig(engine::Scene& scene);

}  // namespace content
