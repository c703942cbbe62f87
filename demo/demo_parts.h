#pragma once
// Pieces both demonstration scenes are built from: the engine systems, the walker with its
// camera, and burst effects that remove themselves.
#include "engine/core/scene.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"

namespace demo {

struct Walker {
  engine::GameObject* body = nullptr;
  engine::CharacterController* cc = nullptr;
  engine::Camera* camera = nullptr;
};

// Physics, UI overlay and animators.
void AddSystems(engine::Scene& scene);
// A capsule walker at `position` whose camera sits at eye height, looking along +z and tilted
// down by `pitchDegrees`.
Walker MakeWalker(engine::Scene& scene, const engine::Vec3& position, float pitchDegrees);
// A burst of `count` particles from `from` to `to` colour that destroys itself when done;
// `cone` aims it along the object's forward.
engine::Template<engine::ParticleSystem> BurstEffect(const engine::Color& from, const engine::Color& to, int count,
                                                     float speed, bool cone);

}  // namespace demo
