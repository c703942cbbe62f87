#pragma once
// The walker's exchangeable weapons: each fires its sculpting brush at the surface it was aimed at.
// Equipping raises the animator's "EQUIP" flag (the weapon model slides into view), removing
// lowers it; the equip and shot sounds play when the weapon has a sound source and the clip.
#include <memory>

#include "demo/dungeon_control.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/render/particle_system.h"
#include "sculpt/im_brush.h"

class Weapon : public engine::Component {
 public:
  engine::GameObject* weaponBody = nullptr;  // carries the brush
  IMBrush* brush = nullptr;
  engine::Animator* animator = nullptr;
  engine::AudioSource* audioSource = nullptr;
  std::shared_ptr<engine::AudioClip> equipAudio;  // may be absent
  std::shared_ptr<engine::AudioClip> shotAudio;   // may be absent

  // The shot sound, then the weapon's own shot from `from` at the point `to` on the surface.
  void Shoot(DungeonControl2& dungeon, const engine::Vec3& from, const engine::Vec3& to);
  void OnEquip();
  void OnRemove();

 protected:
  virtual void DoShoot(DungeonControl2& dungeon, const engine::Vec3& from, const engine::Vec3& to) = 0;
};

// Grows (or carves) a ball where the shot lands.
class SphereGun : public Weapon {
 public:
  engine::Template<engine::ParticleSystem> hitPS;

 protected:
  void DoShoot(DungeonControl2& dungeon, const engine::Vec3& from, const engine::Vec3& to) override;
};

// Strokes from the shooter toward the target: the brush sits ahead of the weapon body, which is
// placed at the shooter and turned toward the target.
class TunnelGun : public Weapon {
 public:
  engine::Template<engine::ParticleSystem> hitPS;
  engine::Template<engine::ParticleSystem> shootPS;

 protected:
  void DoShoot(DungeonControl2& dungeon, const engine::Vec3& from, const engine::Vec3& to) override;
};
