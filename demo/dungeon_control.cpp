/*
 * Changes a surface on each shot and then hands the new mesh to the collider. A shot either adds a
 * ball node and rebuilds the mesh, or lets the brush draw; the collider refresh comes last in
 * both, since it passes on whatever mesh the surface has at that moment.
 */
#include "demo/dungeon_control.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"

namespace {

// The collider on `surface`'s own object takes the surface's current mesh.
void RefreshCollider(ImplicitSurfaceMeshCreaterBase& surface) {
  // A surface whose object has no mesh collider is left alone.
  if (auto* collider = surface.gameObject().GetComponent<engine::MeshCollider>()) collider->SetMesh(surface.Mesh());
}

}  // namespace

engine::ParticleSystem* SpawnEffect(engine::Scene& scene, const engine::Template<engine::ParticleSystem>& effect,
                                    const engine::Vec3& position, const engine::Quat& rotation) {
  if (!effect) return nullptr;
  engine::ParticleSystem* ps = scene.Clone(effect);
  if (!ps) return nullptr;
  ps->transform().SetPosition(position);
  ps->transform().SetRotation(rotation);
  return ps;
}

void DungeonControl::Start() {
  if (metaball) RefreshCollider(*metaball);
}

void DungeonControl::AddCell(const engine::Vec3& position, float size) {
  if (audioSource) audioSource->Play();
  engine::GameObject* node = scene().CreateObject("MetaballNode");
  node->transform().SetPosition(position);
  node->transform().SetLocalScale(engine::Vec3(1.f));
  node->transform().SetLocalRotation(engine::Quat(1.f, 0.f, 0.f, 0.f));
  node->AddComponent<MetaballNode>()->baseRadius = size;
  // The node must be complete before this rebuild for the new ball to count. Without a surface the
  // node and the effect are still created.
  if (metaball) {
    metaball->CreateMesh();
    RefreshCollider(*metaball);
  }
  SpawnEffect(scene(), hitPS, position, engine::Quat(1.f, 0.f, 0.f, 0.f));
}

void DungeonControl2::Start() {
  if (metaball) RefreshCollider(*metaball);
}

void DungeonControl2::Attack(IMBrush& brush) {
  if (audioSource) audioSource->Play();
  brush.Draw();
  if (metaball) RefreshCollider(*metaball);
}
