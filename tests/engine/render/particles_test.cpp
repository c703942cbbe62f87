// Particle bursts on the CPU: how many, where they fly, how they age and when they are gone.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/core/scene.h"
#include "engine/render/particle_system.h"

using namespace engine;

namespace {

TEST(ParticleSystem, BurstFliesOutFadesAndIsGoneAfterItsLifetime) {
  Random::Seed(3);
  Scene scene;
  GameObject* o = scene.CreateObject("burst");
  o->transform().SetPosition({1.f, 2.f, 3.f});
  auto* ps = o->AddComponent<ParticleSystem>();
  ps->burstCount = 40;
  ps->main.startLifetime = 0.5f;
  // With gravity and drag off the velocity stays constant, so the distance flown after 0.1 s is
  // exactly speed * 0.1.
  ps->main.gravity = 0.f;
  ps->main.drag = 0.f;
  // A zero-length step emits without ageing or moving anything, so the particles still sit on the
  // emitter.
  scene.Step(0.f);  // the first frame plays the burst
  ASSERT_EQ(ps->Particles().size(), 40u);
  for (const auto& p : ps->Particles()) {
    EXPECT_EQ(p.position, Vec3(1.f, 2.f, 3.f));
    EXPECT_GE(glm::length(p.velocity), ps->main.startSpeed * 0.5f - 1e-4f);
    EXPECT_LE(glm::length(p.velocity), ps->main.startSpeed + 1e-4f);
  }
  ps->Simulate(0.1f);
  for (const auto& p : ps->Particles()) {
    EXPECT_NEAR(glm::length(p.position - Vec3(1.f, 2.f, 3.f)), glm::length(p.velocity) * 0.1f, 1e-4f);
    const Color c = ps->ColorOf(p);
    EXPECT_LT(c.a, ps->main.startColor.a);  // fading toward the end colour
    EXPECT_GT(c.a, ps->main.endColor.a);
    EXPECT_LT(ps->SizeOf(p), ps->main.startSize);
  }
  // Total age is now 0.1 + 0.45 = 0.55 s.
  ps->Simulate(0.45f);  // past the longest life of 0.5 s
  EXPECT_FALSE(ps->IsAlive());
}

TEST(ParticleSystem, GravityDragConeAndCap) {
  Random::Seed(5);
  Scene scene;
  GameObject* o = scene.CreateObject("cone");
  o->transform().SetEulerAngles({0.f, 90.f, 0.f});  // forward is +x
  auto* ps = o->AddComponent<ParticleSystem>();
  // Must be off before the first step, or that step would play a burst.
  ps->main.playOnAwake = false;
  ps->shape = ParticleSystem::Shape::Cone;
  ps->coneAngle = 10.f;
  ps->maxParticles = 30;
  scene.Step(0.f);
  EXPECT_FALSE(ps->IsAlive());
  // The cap limits the live total, not one call: 100 requested gives 30, and 5 more add none.
  ps->Emit(100);
  ASSERT_EQ(ps->Particles().size(), 30u);
  for (const auto& p : ps->Particles())
    EXPECT_GT(glm::dot(glm::normalize(p.velocity), Vec3(1.f, 0.f, 0.f)), std::cos(10.5f * kDeg2Rad));
  ps->Emit(5);
  EXPECT_EQ(ps->Particles().size(), 30u);

  ps->Clear();
  ps->shape = ParticleSystem::Shape::Sphere;
  ps->main.startSpeed = 0.f;
  ps->main.drag = 0.5f;
  ps->main.gravity = 10.f;
  ps->Emit(1);
  // Velocity is updated before position: it becomes -10 * 0.1 = -1, and the move uses that new
  // value, -1 * 0.1 = -0.1. Drag must not touch the speed gained in the same step, or the result
  // would fall short of -1.
  ps->Simulate(0.1f);
  EXPECT_NEAR(ps->Particles()[0].velocity.y, -1.f, 1e-5f);
  EXPECT_NEAR(ps->Particles()[0].position.y, -0.1f, 1e-5f);
}

}  // namespace
