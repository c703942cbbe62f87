#pragma once
// The game's answer to what happens on the road: a burst of particles and a sound when a
// piece is knocked off (with a squash of the blob and a small camera shake), when a pickup
// is caught, when a gate is passed cleanly and when one is passed with a loss; and a light
// glow along the screen's edges for each haptic pattern, where the device has nothing that
// vibrates. With reduced motion there is no shake and no glow.
#include <memory>
#include <vector>

#include "app/content/camera_rig.h"
#include "app/scene/game_scene.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/platform/haptics.h"

namespace engine {
class AudioSource;
class ParticleSystem;
}  // namespace engine

class Feedback : public engine::Component {
 public:
  GameScene* game = nullptr;
  content::CameraPlacement* camera = nullptr;
  float squashAmount = 0.22f;  // share the blob flattens by at a hit
  float squashSeconds = 0.28f;
  float shakeAmplitude = 0.12f;  // camera shake at a hit, units
  float shakeSeconds = 0.3f;
  float pulseSeconds = 0.22f;
  bool reducedMotion = false;

  // Connects to the game's events; call once the scene is built.
  void Connect();
  void Awake() override;
  void LateUpdate() override;

  void Hit(const engine::Vec3& where, const engine::Color& color);
  void Pickup(const engine::Vec3& where);
  void GatePassed(const engine::Vec3& where);
  void GateFailed(const engine::Vec3& where);
  // The end of a level: confetti over the finish and the win sting, or the lose sting.
  void Won(const engine::Vec3& where);
  void Lost();
  // A gate passed cleanly, with where its effect plays (after the burst and the chime).
  engine::Event<engine::Vec3> onGatePassed;
  // The edge glow of a haptic pattern.
  void Pulse(engine::HapticPattern pattern);

  // Counts of the effects played so far, for tests and reports.
  struct Counts {
    int hits = 0, pickups = 0, gatesPassed = 0, gatesFailed = 0, pulses = 0, wins = 0, losses = 0;
  };
  const Counts& Played() const { return counts_; }
  float PulseAlpha() const { return pulseAlpha_; }

 private:
  // One kind of burst: particles per burst, their speed, start and end size, life, gravity, drag.
  struct BurstSpec {
    int count;
    float speed, size, endSize, lifetime, gravity, drag;
  };
  engine::ParticleSystem* Burst(const std::string& name, const BurstSpec& spec);
  void Emit(engine::ParticleSystem* ps, const engine::Vec3& where, const engine::Color& from, const engine::Color& to);

  engine::ParticleSystem* hitBurst_ = nullptr;
  engine::ParticleSystem* pickupBurst_ = nullptr;
  engine::ParticleSystem* gateBurst_ = nullptr;
  engine::ParticleSystem* failBurst_ = nullptr;
  engine::ParticleSystem* finishBurst_ = nullptr;
  engine::AudioSource* audio_ = nullptr;
  std::shared_ptr<engine::AudioClip> hitClip_, pickupClip_, gateClip_, failClip_, winClip_, loseClip_;
  engine::Transform* surface_ = nullptr;
  float squashLeft_ = 0.f;
  float pulseAlpha_ = 0.f;
  engine::Color pulseColor_{1.f, 1.f, 1.f, 0.f};
  std::vector<bool> judged_;
  bool wasGame_ = false;
  Counts counts_;
};

// Haptics for a desktop: logs the pattern as the local client does and lights the screen's edges.
class ScreenPulseHaptics : public engine::LocalHaptics {
 public:
  explicit ScreenPulseHaptics(Feedback* feedback) : feedback_(feedback) {}
  void Play(engine::HapticPattern pattern) override {
    engine::LocalHaptics::Play(pattern);
    if (feedback_) feedback_->Pulse(pattern);
  }

 private:
  Feedback* feedback_;
};
