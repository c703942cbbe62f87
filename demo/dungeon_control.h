#pragma once
// The surfaces the walkers shoot at. DungeonControl grows a metaball seed by one ball per shot;
// DungeonControl2 strokes a sculpting surface with a weapon's brush. Both keep the surface's mesh
// collider on the surface's current mesh, so what is shown is what is walked on.
#include "engine/audio/audio_source.h"
#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "metaball/scene/metaball_seed.h"
#include "sculpt/im_brush.h"
#include "sculpt/incremental_modeling.h"

class DungeonControl : public engine::Component {
 public:
  engine::Camera* myCamera = nullptr;
  MetaballSeedBase* metaball = nullptr;
  engine::Template<engine::ParticleSystem> hitPS;  // may be empty
  engine::AudioSource* audioSource = nullptr;      // may be absent

  void Start() override;
  // Adds a ball of radius `size` at `position` (a new root object "MetaballNode"), rebuilds the
  // seed's mesh and collider, and bursts the hit effect there.
  void AddCell(const engine::Vec3& position, float size);
};

class DungeonControl2 : public engine::Component {
 public:
  engine::Camera* myCamera = nullptr;
  IncrementalModeling* metaball = nullptr;
  engine::AudioSource* audioSource = nullptr;  // may be absent

  void Start() override;
  // Plays the sound, strokes the surface with the brush, refreshes the collider.
  void Attack(IMBrush& brush);
};

// Clones an effect template at a placement; nullptr for an empty template.
engine::ParticleSystem* SpawnEffect(engine::Scene& scene, const engine::Template<engine::ParticleSystem>& effect,
                                    const engine::Vec3& position, const engine::Quat& rotation);
