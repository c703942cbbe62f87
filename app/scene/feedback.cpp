#include "app/scene/feedback.h"

#include <algorithm>
#include <cmath>

#include "app/content/music.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/scene.h"
#include "engine/render/particle_system.h"
#include "game/game_logic.h"
#include "level/generate_level.h"
#include "player/player.h"

using engine::Color;
using engine::Vec3;

engine::ParticleSystem* Feedback::Burst(const std::string& name, const BurstSpec& spec) {
  engine::GameObject* go = scene().CreateObject(name, &transform());
  auto* ps = go->AddComponent<engine::ParticleSystem>();
  ps->main.playOnAwake = false;
  ps->burstCount = spec.count;
  ps->main.startSpeed = spec.speed;
  ps->main.startSize = spec.size;
  ps->main.endSize = spec.endSize;
  ps->main.startLifetime = spec.lifetime;
  ps->main.gravity = spec.gravity;
  ps->main.drag = spec.drag;
  return ps;
}

void Feedback::Awake() {
  // Pieces flying off: heavy chunks that fall; a pickup's pop: light sparks that hang in the
  // air; a passed gate: a wide ring of confetti; a gate passed with a loss: a grey puff.
  hitBurst_ = Burst("HitBurst", {26, 5.f, 0.2f, 0.05f, 0.7f, 12.f, 1.f});
  pickupBurst_ = Burst("PickupBurst", {20, 3.5f, 0.14f, 0.f, 0.45f, 0.f, 3.f});
  gateBurst_ = Burst("GateBurst", {40, 6.f, 0.16f, 0.f, 0.8f, 5.f, 2.f});
  failBurst_ = Burst("GateFailBurst", {16, 2.f, 0.3f, 0.5f, 0.6f, -1.f, 2.f});
  // The finish: a big fountain of confetti that rains down over the arch.
  finishBurst_ = Burst("FinishBurst", {120, 9.f, 0.22f, 0.1f, 1.6f, 6.f, 1.2f});

  audio_ = gameObject().AddComponent<engine::AudioSource>();
  hitClip_ = engine::clips::Thump();
  pickupClip_ = engine::clips::Pop();
  gateClip_ = engine::clips::Chime();
  engine::ToneSpec buzz;
  buzz.wave = engine::Waveform::Square;
  buzz.startHz = 220.f;
  buzz.endHz = 110.f;
  buzz.seconds = 0.3f;
  buzz.volume = 0.35f;
  failClip_ = engine::clips::Tone(buzz);
  winClip_ = content::WinSting();
  loseClip_ = content::LoseSting();
}

void Feedback::Connect() {
  game->onPieceHit->Add([this](Vec3 where, Color color) { Hit(where, color); });
  game->player->onRemoveJelly.Add([this](Jelly* j) {
    if (j) Pickup(j->transform().Position());
  });
  game->player->onEndLevel.Add([this](bool success) {
    if (success)
      Won(game->player->transform().Position());
    else
      Lost();
  });
  for (engine::Transform* child : game->player->transform().Children())
    if (child->gameObject().name == "Surface") surface_ = child;
}

void Feedback::Emit(engine::ParticleSystem* ps, const Vec3& where, const Color& from, const Color& to) {
  ps->main.startColor = from;
  ps->main.endColor = to;
  ps->transform().SetPosition(where);
  ps->Play();
}

void Feedback::Hit(const Vec3& where, const Color& color) {
  ++counts_.hits;
  Color end = color;
  end.a = 0.f;
  Emit(hitBurst_, where, color, end);
  audio_->PlayOneShot(hitClip_);
  squashLeft_ = squashSeconds;
  if (camera && !reducedMotion) camera->Shake(shakeAmplitude, shakeSeconds);
}

void Feedback::Pickup(const Vec3& where) {
  ++counts_.pickups;
  Emit(pickupBurst_, where, Color{0.75f, 1.f, 0.75f, 1.f}, Color{1.f, 1.f, 1.f, 0.f});
  audio_->PlayOneShot(pickupClip_, 0.8f);
}

void Feedback::GatePassed(const Vec3& where) {
  ++counts_.gatesPassed;
  Emit(gateBurst_, where, Color{1.f, 0.9f, 0.35f, 1.f}, Color{1.f, 0.45f, 0.75f, 0.f});
  audio_->PlayOneShot(gateClip_, 0.7f);
  onGatePassed.Invoke(where);
}

void Feedback::GateFailed(const Vec3& where) {
  ++counts_.gatesFailed;
  Emit(failBurst_, where, Color{0.55f, 0.55f, 0.6f, 0.8f}, Color{0.4f, 0.4f, 0.45f, 0.f});
  audio_->PlayOneShot(failClip_, 0.6f);
}

void Feedback::Won(const Vec3& where) {
  ++counts_.wins;
  Emit(finishBurst_, where + Vec3{0.f, 2.5f, 0.f}, Color{1.f, 0.8f, 0.3f, 1.f}, Color{0.55f, 0.45f, 0.95f, 0.f});
  audio_->PlayOneShot(winClip_, 0.8f);
}

void Feedback::Lost() {
  ++counts_.losses;
  audio_->PlayOneShot(loseClip_, 0.7f);
}

void Feedback::Pulse(engine::HapticPattern pattern) {
  ++counts_.pulses;
  if (reducedMotion) return;
  switch (pattern) {
    case engine::HapticPattern::Light: pulseColor_ = Color{1.f, 0.55f, 0.75f, 1.f}, pulseAlpha_ = 0.45f; break;
    case engine::HapticPattern::Success: pulseColor_ = Color{1.f, 0.78f, 0.2f, 1.f}, pulseAlpha_ = 0.7f; break;
    case engine::HapticPattern::Failure: pulseColor_ = Color{0.45f, 0.3f, 0.6f, 1.f}, pulseAlpha_ = 0.7f; break;
  }
}

void Feedback::LateUpdate() {
  // The glow fades in real time, so it also fades while the game stands still.
  const float real = std::max(0.f, time().unscaledDeltaTime);
  pulseAlpha_ = std::max(0.f, pulseAlpha_ - real * (0.7f / pulseSeconds));
  if (game && game->hud && game->hud->pulse) {
    Color c = pulseColor_;
    c.a = pulseAlpha_;
    game->hud->pulse->color = c;
  }

  // The squash: flatter and wider at once, springing back with a small overshoot.
  if (surface_) {
    squashLeft_ = std::max(0.f, squashLeft_ - time().deltaTime);
    const float k = squashSeconds > 0.f ? squashLeft_ / squashSeconds : 0.f;
    const float s = squashAmount * k * std::cos((1.f - k) * 4.7f);
    surface_->SetLocalScale({1.f + s * 0.6f, 1.f - s, 1.f + s * 0.6f});
  }

  // Gates: a passed gate starts its effect; one that the blob left behind without it was
  // passed with a loss.
  if (!game || !game->gameLogic) return;
  const bool isGame = game->gameLogic->isGame;
  const auto& gates = game->generateLevel->GameEnemyFrame();
  if (isGame && !wasGame_) judged_.assign(gates.size(), false);
  wasGame_ = isGame;
  if (!isGame) return;
  const Player& player = *game->player;
  const Vec3 forward = player.transform().Forward();
  for (size_t i = 0; i < gates.size() && i < judged_.size(); ++i) {
    const EnemyFrame* gate = gates[i].Get();
    if (!gate || judged_[i] || gate->isActive) continue;
    // The burst goes off just ahead of the blob, which the camera follows at a distance, so
    // it is over before the camera comes to where it was.
    const Vec3 at = player.transform().Position() + forward * 1.5f + Vec3{0.f, 1.f, 0.f};
    if (gate->IsAnimEffect()) {
      judged_[i] = true;
      GatePassed(at);
    } else if (glm::dot(player.transform().Position() - gate->transform().Position(), forward) > 3.f) {
      judged_[i] = true;
      GateFailed(at);
    }
  }
}
