#include "app/content/gate.h"

#include "app/content/camera_fade.h"
#include "app/content/visuals.h"
#include "app/tuning_copy.h"
#include "engine/physics/collider.h"
#include "engine/render/primitives.h"

using engine::Color;
using engine::Scene;
using engine::Transform;
using engine::Vec3;

namespace content {

void PreviewBoxView::LateUpdate() {
  if (!animator || !renderer) return;
  const bool shown = animator->GetBool("isActive");
  const bool fits = animator->GetFloat("isTry") < 0.5f;
  renderer->enabled = shown;
  renderer->material().SetColor("_Color", fits ? fitColor : missColor);
  if (!missMark) return;
  missMark->gameObject().SetActive(shown && !fits);
  // In front of the box's middle, facing the blob that comes from the gate's -z side.
  const Vec3 size = transform().LocalScale();
  missMark->SetLocalPosition(transform().LocalPosition() + Vec3{0.f, size.y * 0.5f, -(size.z * 0.5f + 0.06f)});
}

namespace {

const Color kFrame{0.62f, 0.42f, 0.98f, 1.f};
const Color kFrameTop{1.f, 0.80f, 0.30f, 1.f};

// The boxes every gate is made of, built once for all the gates of a template.
struct GateMeshes {
  std::shared_ptr<engine::Mesh> unit = engine::MakeBox();
  std::shared_ptr<engine::Mesh> preview = engine::MakeBox({1.f, 1.f, 1.f});
  std::shared_ptr<engine::Mesh> bar = engine::MakeBox({0.62f, 0.12f, 0.04f});
};

Transform* AddFramePart(Scene& scene, EnemyFrame* gate, Transform* parent, const std::string& name, const Color& color,
                        bool solid, const std::shared_ptr<engine::Mesh>& unit) {
  engine::MeshRenderer* mr = AddVisual(scene, parent, name, unit, kRoadShader, color);
  gate->enemyMr.push_back(mr);
  if (solid) {
    // The frame costs pieces: a blob of the wrong shape loses what touches it.
    mr->gameObject().tag = "Enemy";
    mr->gameObject().AddComponent<engine::BoxCollider>();
  }
  return &mr->transform();
}

EnemyFrame* BuildGate(Scene& scene, const Tuning& tuning, const GateMeshes& meshes) {
  engine::GameObject* root = scene.CreateObject("Gate");
  root->tag = "EnemyFrame";
  auto* gate = root->AddComponent<EnemyFrame>();
  gate->enemyGo = root;
  gate->enemyT = &root->transform();
  gate->enemyAnim = root->AddComponent<engine::Animator>();
  CopyTuning(tuning, *gate);
  gate->color1 = {1.f, 1.f, 1.f, 1.f};
  gate->color2 = {0.55f, 1.f, 0.75f, 0.f};
  gate->isActive = true;

  // Entry zone on the gate's own object, exit zone as its direct child behind the frame.
  auto* entry = root->AddComponent<engine::BoxCollider>();
  entry->isTrigger = true;
  entry->size = {6.f, 5.f, 0.4f};
  entry->center = {0.f, 2.5f, -0.6f};
  engine::GameObject* exit = scene.CreateObject("Exit", &root->transform());
  exit->tag = "EndEnemyFrame";
  exit->transform().SetLocalPosition({0.f, 2.5f, 1.4f});
  auto* exitBox = exit->AddComponent<engine::BoxCollider>();
  exitBox->isTrigger = true;
  exitBox->size = {6.f, 5.f, 0.4f};

  gate->lCube = AddFramePart(scene, gate, &root->transform(), "Left", kFrame, true, meshes.unit);
  gate->RCube = AddFramePart(scene, gate, &root->transform(), "Right", kFrame, true, meshes.unit);
  gate->TCube = AddFramePart(scene, gate, &root->transform(), "Top", kFrameTop, true, meshes.unit);

  engine::GameObject* effect = scene.CreateObject("Effect", &root->transform());
  gate->parentCube2 = &effect->transform();
  gate->lCube2 =
      AddFramePart(scene, gate, &effect->transform(), "Left2", Color{1.f, 1.f, 1.f, 1.f}, false, meshes.unit);
  gate->RCube2 =
      AddFramePart(scene, gate, &effect->transform(), "Right2", Color{1.f, 1.f, 1.f, 1.f}, false, meshes.unit);
  gate->TCube2 = AddFramePart(scene, gate, &effect->transform(), "Top2", Color{1.f, 1.f, 1.f, 1.f}, false, meshes.unit);
  for (Transform* t : {gate->lCube2, gate->RCube2, gate->TCube2}) t->gameObject().SetActive(false);
  // The frame and its preview fade as the camera comes through the gate; the pass effect, which
  // grows towards the camera, from farther off.
  auto* frameFade = root->AddComponent<FadeNearCamera>();
  frameFade->fadeNear = 2.5f;
  frameFade->fadeFar = 5.f;
  frameFade->throughAlpha = 0.1f;  // a passed gate between the camera and the blob all but goes
  auto* effectFade = effect->AddComponent<FadeNearCamera>();
  effectFade->fadeNear = 3.f;
  effectFade->fadeFar = 6.f;

  // The preview box stands in the opening; its pivot at mid height, like the blob's shape.
  engine::GameObject* preview = scene.CreateObject("PreviewPivot", &root->transform());
  engine::MeshRenderer* cube =
      AddVisual(scene, &preview->transform(), "Preview", meshes.preview, "unlit", Color{1.f, 1.f, 1.f, 0.45f});
  cube->transform().SetLocalPosition({0.f, 0.5f, 0.f});
  gate->cubeT = &preview->transform();
  gate->cubeAnim = preview->AddComponent<engine::Animator>();
  gate->cubeAnim->SetBool("isActive", false);
  auto* view = preview->AddComponent<PreviewBoxView>();
  view->animator = gate->cubeAnim;
  view->renderer = cube;
  gate->enemyMr.push_back(cube);
  engine::GameObject* mark = scene.CreateObject("MissMark", &root->transform());
  for (float angle : {45.f, -45.f}) {
    auto* stroke = AddVisual(scene, &mark->transform(), "Stroke", meshes.bar, "unlit", Color{0.16f, 0.09f, 0.24f, 1.f});
    stroke->transform().SetLocalEulerAngles({0.f, 0.f, angle});
  }
  mark->SetActive(false);
  view->missMark = &mark->transform();
  return gate;
}

}  // namespace

engine::Template<EnemyFrame> MakeGateTemplate(const Tuning& tuning) {
  const auto meshes = std::make_shared<const GateMeshes>();
  return [tuning, meshes](Scene& scene) { return BuildGate(scene, tuning, *meshes); };
}

engine::Template<engine::GameObject> MakeMarkerTemplate() {
  auto stripe = engine::MakeBox({5.2f, 0.05f, 0.9f});
  return [stripe](Scene& scene) {
    engine::GameObject* root = scene.CreateObject("ModeSwitch");
    root->tag = "ReSkin";
    auto* trigger = root->AddComponent<engine::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {6.f, 4.f, 0.5f};
    trigger->center = {0.f, 2.f, 0.f};
    auto* mr = AddVisual(scene, &root->transform(), "Stripe", stripe, kRoadShader, Color{0.45f, 0.85f, 1.f, 1.f});
    mr->transform().SetLocalPosition({0.f, 0.03f, 0.f});
    return root;
  };
}

}  // namespace content
