/*
 * Registers a named destroy operation and schedules it after the particle system's duration, or
 * with zero delay when there is none.
 */
#include "demo/hit_ps_control.h"

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/render/particle_system.h"

void HitPSControl::Start() {
  const auto* ps = gameObject().GetComponent<engine::ParticleSystem>();
  const float duration = ps ? ps->main.duration : 0.f;
  RegisterOperation("DestroySelf", [this] { scene().Destroy(&gameObject()); });
  Invoke("DestroySelf", duration);
}
