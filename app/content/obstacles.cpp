/*
 * Supplies obstacle factories that build their objects in whichever scene they are given. Each one
 * makes a root, hangs drawn parts beneath it and lists their renderers in the root's enemyMr. One
 * mesh set is shared by all the factories, and the turning arm takes its pace from a float on the
 * root's animator.
 */
#include "app/content/obstacles.h"

#include "app/content/camera_fade.h"

#include "app/content/visuals.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/primitives.h"

using engine::Color;
using engine::Scene;
using engine::Vec3;

namespace content {

void Spinner::Update() {
  // With no animator the factor is 1. At 180 degrees per second and a frame of 0.02 s, the step is
  // then 3.6 degrees.
  const float speed = animator ? animator->GetFloat("Speed") : 1.f;
  const engine::Quat turn = engine::AngleAxis(degreesPerSecond * speed * time().deltaTime, engine::kUp);
  transform().SetLocalRotation(transform().LocalRotation() * turn);
}

namespace {

const Color kObstacle{0.20f, 0.78f, 0.80f, 1.f};
const Color kObstacleDark{0.12f, 0.55f, 0.62f, 1.f};
const Color kAccent{1.f, 0.55f, 0.30f, 1.f};
const Vec3 kBlockSize{1.25f, 1.1f, 0.7f};
const Vec3 kCapSize{1.3f, 0.14f, 0.75f};
const Vec3 kArmSize{1.25f, 0.3f, 0.3f};

// Root of an obstacle: tagged "Enemy" so that pieces touching it are lost.
Enemy* MakeRoot(Scene& scene, const std::string& name) {
  engine::GameObject* root = scene.CreateObject(name);
  root->tag = "Enemy";
  auto* enemy = root->AddComponent<Enemy>();
  enemy->enemyGo = root;
  enemy->enemyT = &root->transform();
  enemy->enemyAnim = root->AddComponent<engine::Animator>();
  root->AddComponent<FadeNearCamera>();
  return enemy;
}

// The shapes obstacles are made of, built once for all the obstacles of the templates.
struct ObstacleMeshes {
  std::shared_ptr<engine::Mesh> block = engine::MakeBox(kBlockSize);
  std::shared_ptr<engine::Mesh> cap = engine::MakeBox(kCapSize);
  std::shared_ptr<engine::Mesh> arm = engine::MakeBox(kArmSize);
  // The 0.17 and 1.9 are repeated by hand for the capsule in MakePost, so change them together;
  // the boxes share named sizes with their colliders.
  std::shared_ptr<engine::Mesh> post = engine::MakeCylinder(0.17f, 1.9f);
  std::shared_ptr<engine::Mesh> ring = engine::MakeCylinder(0.21f, 0.14f);
  std::shared_ptr<engine::Mesh> axle = engine::MakeCylinder(0.14f, 1.0f);
};

// A solid part of an obstacle: drawn, collides, tagged "Enemy". `mesh` is a box of `size`.
engine::MeshRenderer* AddSolid(Scene& scene, Enemy* enemy, engine::Transform* parent, const std::string& name,
                               const std::shared_ptr<engine::Mesh>& mesh, const Vec3& size, const Vec3& position,
                               const Color& color) {
  engine::MeshRenderer* mr = AddVisual(scene, parent, name, mesh, kRoadShader, color);
  mr->gameObject().tag = "Enemy";
  mr->transform().SetLocalPosition(position);
  // The collider takes its extent from `size`, not from the mesh, so a size that differs from the
  // mesh's would make pieces hit something other than what is drawn.
  mr->gameObject().AddComponent<engine::BoxCollider>()->size = size;
  enemy->enemyMr.push_back(mr);
  return mr;
}

Enemy* MakeWall(Scene& scene, const ObstacleMeshes& meshes) {
  Enemy* e = MakeRoot(scene, "Obstacle.Wall");
  AddSolid(scene, e, &e->transform(), "Block", meshes.block, kBlockSize, {0.f, 0.55f, 0.f}, kObstacle);
  // The block is 1.1 high and centred at 0.55, so it spans 0 to 1.1; the cap, 0.14 thick around
  // 1.17, rests exactly on top.
  AddSolid(scene, e, &e->transform(), "Cap", meshes.cap, kCapSize, {0.f, 1.17f, 0.f}, kAccent);
  return e;
}

Enemy* MakePost(Scene& scene, const ObstacleMeshes& meshes) {
  Enemy* e = MakeRoot(scene, "Obstacle.Post");
  // Thin enough that a blob of normal size slips between two posts in neighbouring lanes.
  auto* body = AddVisual(scene, &e->transform(), "Post", meshes.post, kRoadShader, kObstacleDark);
  body->gameObject().tag = "Enemy";
  body->transform().SetLocalPosition({0.f, 0.95f, 0.f});
  auto* capsule = body->gameObject().AddComponent<engine::CapsuleCollider>();
  capsule->radius = 0.17f;
  capsule->height = 1.9f;
  e->enemyMr.push_back(body);
  // The ring is 0.04 wider than the post but gets no collider or tag here, so the post's capsule
  // alone decides a hit.
  auto* ring = AddVisual(scene, &e->transform(), "Ring", meshes.ring, kRoadShader, kAccent);
  ring->transform().SetLocalPosition({0.f, 1.6f, 0.f});
  e->enemyMr.push_back(ring);
  return e;
}

Enemy* MakeSpinner(Scene& scene, const ObstacleMeshes& meshes) {
  Enemy* e = MakeRoot(scene, "Obstacle.Spinner");
  auto* axle = AddVisual(scene, &e->transform(), "Axle", meshes.axle, kRoadShader, kObstacleDark);
  axle->transform().SetLocalPosition({0.f, 0.5f, 0.f});
  e->enemyMr.push_back(axle);
  // Only the hub turns, carrying the arm with it; the axle hangs on the root and stays still.
  engine::GameObject* hub = scene.CreateObject("Hub", &e->transform());
  hub->transform().SetLocalPosition({0.f, 0.45f, 0.f});
  auto* spin = hub->AddComponent<Spinner>();
  spin->animator = e->enemyAnim;
  AddSolid(scene, e, &hub->transform(), "Arm", meshes.arm, kArmSize, {0.f, 0.f, 0.f}, kAccent);
  e->enemyAnim->SetFloat("Speed", 1.f);
  return e;
}

}  // namespace

std::vector<engine::Template<Enemy>> MakeObstacleTemplates() {
  // Each template's lambda holds a share of this pointer, so the meshes live on after this
  // function returns, as long as a template does.
  const auto meshes = std::make_shared<const ObstacleMeshes>();
  std::vector<engine::Template<Enemy>> templates;
  // This order fixes the index of each kind in the result: wall 0, post 1, spinner 2.
  for (Enemy* (*make)(Scene&, const ObstacleMeshes&) : {MakeWall, MakePost, MakeSpinner})
    templates.push_back([make, meshes](Scene& scene) { return make(scene, *meshes); });
  return templates;
}

}  // namespace content
