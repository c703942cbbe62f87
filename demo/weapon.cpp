/*
 * Fires brushes in a fixed order: the shared part plays the sound, then each gun places its body,
 * strokes and spawns its effects.
 */
#include "demo/weapon.h"

#include "engine/core/scene.h"
#include "engine/core/transform.h"

namespace {
// The quaternion constructor takes w first.
const engine::Quat kIdentity(1.f, 0.f, 0.f, 0.f);
}

void Weapon::Shoot(DungeonControl2& dungeon, const engine::Vec3& from, const engine::Vec3& to) {
  if (audioSource && shotAudio) audioSource->PlayOneShot(shotAudio);
  DoShoot(dungeon, from, to);
}

void Weapon::OnEquip() {
  if (animator) animator->SetBool("EQUIP", true);
  if (audioSource && equipAudio) audioSource->PlayOneShot(equipAudio);
}

void Weapon::OnRemove() {
  if (animator) animator->SetBool("EQUIP", false);
}

void SphereGun::DoShoot(DungeonControl2& dungeon, const engine::Vec3& /*from*/, const engine::Vec3& to) {
  // Must come before Attack, because the brush rides on this body.
  if (weaponBody) weaponBody->transform().SetPosition(to);
  if (brush) dungeon.Attack(*brush);
  SpawnEffect(scene(), hitPS, to, kIdentity);
}

void TunnelGun::DoShoot(DungeonControl2& dungeon, const engine::Vec3& from, const engine::Vec3& to) {
  if (weaponBody) {
    weaponBody->transform().SetPosition(from);
    // A shot of almost no length has no direction, so the body keeps its last rotation.
    if (glm::length(to - from) > 1e-6f)
      weaponBody->transform().SetRotation(engine::LookRotation(to - from, engine::kUp));
  }
  if (brush) dungeon.Attack(*brush);
  SpawnEffect(scene(), hitPS, to, kIdentity);
  // Reads the placed body, so the effect points along the shot.
  if (weaponBody) SpawnEffect(scene(), shootPS, weaponBody->transform().Position(), weaponBody->transform().Rotation());
}
