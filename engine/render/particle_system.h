#pragma once
// A burst of coloured, camera-facing quads: each particle flies out from the emitter with a
// random direction inside the emitter's shape, slows under drag, falls under gravity, and fades
// and shrinks from its start colour and size to its end colour and size over its lifetime.
// Particles live in world space, so moving the emitter later does not drag them along.
//
// The renderer draws every active, enabled system after the scene's meshes. `main.duration` is how
// long the effect lasts as a whole (emission window plus the longest particle life); a controller
// reads it to know when the effect is over.
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/geometry/mesh.h"

namespace engine {

class ParticleSystem : public Component {
 public:
  enum class Shape {
    Sphere,  // directions over the whole sphere
    Cone,    // directions within `coneAngle` degrees of the emitter's forward (+z)
  };

  struct MainModule {
    float duration = 1.f;        // seconds the whole effect lasts
    float startLifetime = 0.6f;  // seconds one particle lives (each gets 75..100 % of it)
    float startSpeed = 3.f;      // units per second (each gets 50..100 % of it)
    float startSize = 0.15f;     // quad edge length at birth
    float endSize = 0.f;         // quad edge length at death
    Color startColor{1.f, 0.85f, 0.3f, 1.f};
    Color endColor{1.f, 0.4f, 0.1f, 0.f};
    float gravity = 4.f;  // downward acceleration, units per second squared
    float drag = 1.5f;    // share of the speed lost per second
    // Plays at the system's first frame, so a clone placed right after it was made bursts
    // where it was put.
    bool playOnAwake = true;
  };
  MainModule main;
  Shape shape = Shape::Sphere;
  float coneAngle = 25.f;  // degrees, for Shape::Cone
  int burstCount = 24;     // particles emitted at once by Play()
  int maxParticles = 512;  // a system never holds more than this

  struct Particle {
    Vec3 position{0.f};
    Vec3 velocity{0.f};
    float age = 0.f;
    float lifetime = 1.f;
    float Life01() const { return lifetime > 0.f ? age / lifetime : 1.f; }
  };

  void Start() override;
  void Update() override;

  // Starts the effect: one burst from the emitter's current placement.
  void Play();
  // Emits `count` particles now (capped by maxParticles).
  void Emit(int count);
  // Drops every particle.
  void Clear();
  // Advances every particle by `dt` seconds and removes the ones whose life is over.
  void Simulate(float dt);

  bool IsAlive() const { return !particles_.empty(); }
  const std::vector<Particle>& Particles() const { return particles_; }
  // A particle's colour and size at its current age.
  Color ColorOf(const Particle& p) const;
  float SizeOf(const Particle& p) const;

 private:
  std::vector<Particle> particles_;
};

}  // namespace engine
