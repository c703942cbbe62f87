#include "app/content/camera_rig.h"

#include <algorithm>

#include "engine/render/camera.h"

namespace content {

void CameraPlacement::Start() {
  const Pose& p = poses[0];
  transform().SetLocalPosition(p.position);
  transform().SetLocalEulerAngles(p.euler);
}

void CameraPlacement::LateUpdate() {
  const int id = animator ? std::clamp(animator->GetInteger("PosId"), 0, 1) : 0;
  const Pose& p = poses[id];
  const float t = std::min(1.f, speed * time().deltaTime);
  transform().SetLocalPosition(engine::Lerp(transform().LocalPosition(), p.position, t));
  transform().SetLocalRotation(engine::Slerp(transform().LocalRotation(), engine::EulerDegrees(p.euler), t));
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
  return {&rig->transform(), anim};
}

}  // namespace content
