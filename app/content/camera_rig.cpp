/*
 * Builds a camera hung below a rig and eases it between two poses. Poses are local to the rig, so
 * the camera follows wherever the rig moves. Each LateUpdate eases a shake-free base position,
 * then lays any running shake on top.
 */
#include "app/content/camera_rig.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"

namespace content {

void CameraPlacement::Start() {
  const Pose& p = poses[0];
  base_ = p.position;
  transform().SetLocalPosition(p.position);
  transform().SetLocalEulerAngles(p.euler);
}

void CameraPlacement::LateUpdate() {
  // The clamp keeps any PosId inside the two poses; without an animator, pose 0 holds.
  const int id = animator ? std::clamp(animator->GetInteger("PosId"), 0, 1) : 0;
  const Pose& p = poses[id];
  // At speed 3, a 0.05 s frame covers 0.15 of the remaining way; the cap prevents overshoot on
  // long frames.
  const float t = std::min(1.f, speed * time().deltaTime);
  base_ = engine::Lerp(base_, p.position, t);
  engine::Vec3 shake{0.f};
  if (shakeLeft_ > 0.f) {
    shakeLeft_ = std::max(0.f, shakeLeft_ - time().deltaTime);
    const float fade = shakeSeconds_ > 0.f ? shakeLeft_ / shakeSeconds_ : 0.f;
    const float phase = shakeLeft_ * 70.f;
    shake = engine::Vec3{std::sin(phase), std::cos(phase * 1.3f), 0.f} * (shakeAmplitude_ * fade);
  }
  transform().SetLocalPosition(base_ + shake);
  transform().SetLocalRotation(engine::Slerp(transform().LocalRotation(), engine::EulerDegrees(p.euler), t));
}

void CameraPlacement::Shake(float amplitude, float seconds) {
  // A weaker knock during a shake keeps the stronger amplitude, but the duration always restarts
  // from the new call.
  shakeAmplitude_ = std::max(amplitude, shakeLeft_ > 0.f ? shakeAmplitude_ : 0.f);
  shakeSeconds_ = std::max(seconds, 1e-3f);
  shakeLeft_ = shakeSeconds_;
}

CameraRig BuildCameraRig(engine::Scene& scene) {
  engine::GameObject* rig = scene.CreateObject("CameraRig");
  engine::GameObject* cam = scene.CreateObject("Main Camera", &rig->transform());
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<engine::Camera>();
  camera->fieldOfView = 62.f;
  camera->farClipPlane = 400.f;
  camera->skyTopColor = {0.55f, 0.72f, 1.f, 1.f};
  camera->skyBottomColor = {1.f, 0.90f, 0.95f, 1.f};
  auto* anim = cam->AddComponent<engine::Animator>();
  auto* placement = cam->AddComponent<CameraPlacement>();
  placement->animator = anim;
  // Its target is still null here, so until one is set renderers fade by distance only.
  auto* fade = cam->AddComponent<CameraFade>();
  return {&rig->transform(), anim, placement, fade};
}

}  // namespace content
