/*
 * Assembles the common parts of a demo scene in code. Systems and the walker are created at once,
 * while a burst effect is returned as a recipe that makes a new object each time it is cloned into
 * a scene.
 */
#include "demo/demo_parts.h"

#include "demo/hit_ps_control.h"
#include "engine/anim/animator.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/ui_system.h"

namespace demo {

void AddSystems(engine::Scene& scene) {
  engine::PhysicsWorld::Of(scene);
  scene.AddSystem(std::make_unique<engine::UiSystem>());
  scene.AddSystem(std::make_unique<engine::AnimatorSystem>());
}

Walker MakeWalker(engine::Scene& scene, const engine::Vec3& position, float pitchDegrees) {
  Walker w;
  w.body = scene.CreateObject("Walker");
  w.body->transform().SetPosition(position);
  w.cc = w.body->AddComponent<engine::CharacterController>();
  w.cc->radius = 0.35f;
  w.cc->height = 1.6f;
  // The camera is a child of the body, so it follows the body's moves and turns, while the pitch
  // is set on the camera object alone.
  engine::GameObject* eye = scene.CreateObject("Main Camera", &w.body->transform());
  eye->tag = "MainCamera";
  eye->transform().SetLocalPosition({0.f, 0.6f, 0.f});
  eye->transform().SetLocalEulerAngles({pitchDegrees, 0.f, 0.f});
  w.camera = eye->AddComponent<engine::Camera>();
  w.camera->fieldOfView = 70.f;
  w.camera->nearClipPlane = 0.05f;
  w.camera->farClipPlane = 200.f;
  return w;
}

engine::Template<engine::ParticleSystem> BurstEffect(const engine::Color& from, const engine::Color& to, int count,
                                                     float speed, bool cone) {
  // The arguments are captured by value, so the recipe can be kept and run long after this call
  // has returned.
  return [=](engine::Scene& scene) {
    engine::GameObject* o = scene.CreateObject(cone ? "ShootPS" : "HitPS");
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    ps->main.duration = 0.9f;
    ps->main.startLifetime = 0.7f;
    ps->main.startSpeed = speed;
    ps->main.startSize = 0.14f;
    ps->main.startColor = from;
    ps->main.endColor = to;
    ps->burstCount = count;
    // Comes after the common settings because it replaces two of them: size drops from 0.14 to
    // 0.06 and lifetime from 0.7 to 0.45.
    if (cone) {
      ps->shape = engine::ParticleSystem::Shape::Cone;
      ps->coneAngle = 12.f;
      ps->main.gravity = 0.5f;
      ps->main.startSize = 0.06f;
      ps->main.startLifetime = 0.45f;
    }
    o->AddComponent<HitPSControl>();
    return ps;
  };
}

}  // namespace demo
