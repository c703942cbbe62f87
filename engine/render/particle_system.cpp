/*
 * Keeps live particles in one array and ages them there. Start may trigger a burst through Play
 * and Emit; Update then passes the frame's time to Simulate, which moves particles and erases
 * expired ones, making room for later emits. ColorOf and SizeOf store nothing: they derive the
 * look from age on request.
 */
#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace engine {

namespace {

constexpr float kTwoPi = 6.2831853f;

// A uniformly distributed unit vector.
Vec3 RandomDirection() {
  // Equal steps in z cut equal areas from a unit sphere, so directions do not crowd the poles.
  const float z = Random::Range(-1.f, 1.f);
  const float a = Random::Range(0.f, kTwoPi);
  const float r = std::sqrt(std::max(0.f, 1.f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

// A unit vector within `degrees` of +z, uniform over the spherical cap.
Vec3 RandomConeDirection(float degrees) {
  const float cosMax = std::cos(std::clamp(degrees, 0.f, 180.f) * kDeg2Rad);
  const float z = Random::Range(cosMax, 1.f);
  const float a = Random::Range(0.f, kTwoPi);
  const float r = std::sqrt(std::max(0.f, 1.f - z * z));
  return {r * std::cos(a), r * std::sin(a), z};
}

float Mix(float a, float b, float t) { return a + (b - a) * t; }

}  // namespace

void ParticleSystem::Start() {
  if (main.playOnAwake) Play();
}

void ParticleSystem::Update() { Simulate(time().deltaTime); }

void ParticleSystem::Play() { Emit(burstCount); }

void ParticleSystem::Emit(int count) {
  // If maxParticles was lowered below the live count, the negative difference counts as no room.
  const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
  count = std::min(std::max(count, 0), room);
  const Vec3 origin = transform().Position();
  const Quat rotation = transform().Rotation();
  for (int i = 0; i < count; ++i) {
    const Vec3 dir = shape == Shape::Cone ? rotation * RandomConeDirection(coneAngle) : RandomDirection();
    Particle p;
    p.position = origin;
    p.velocity = dir * (main.startSpeed * Random::Range(0.5f, 1.f));
    p.lifetime = main.startLifetime * Random::Range(0.75f, 1.f);
    particles_.push_back(p);
  }
}

void ParticleSystem::Clear() { particles_.clear(); }

void ParticleSystem::Simulate(float dt) {
  // The negated test also rejects NaN.
  if (!(dt > 0.f)) return;
  // With drag 1.5 and dt 0.1 this is 0.85; the floor at zero keeps a long step from reversing the
  // velocity.
  const float keep = std::max(0.f, 1.f - main.drag * dt);
  for (Particle& p : particles_) {
    p.age += dt;
    p.velocity = p.velocity * keep + Vec3(0.f, -main.gravity * dt, 0.f);
    p.position += p.velocity * dt;
  }
  particles_.erase(
      std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
      particles_.end());
}

Color ParticleSystem::ColorOf(const Particle& p) const {
  // A lifetime of zero or less reads as 1, giving the end colour.
  const float t = std::clamp(p.Life01(), 0.f, 1.f);
  const Color& a = main.startColor;
  const Color& b = main.endColor;
  return {Mix(a.r, b.r, t), Mix(a.g, b.g, t), Mix(a.b, b.b, t), Mix(a.a, b.a, t)};
}

float ParticleSystem::SizeOf(const Particle& p) const {
  return Mix(main.startSize, main.endSize, std::clamp(p.Life01(), 0.f, 1.f));
}

}  // namespace engine
