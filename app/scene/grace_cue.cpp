#include "app/scene/grace_cue.h"

#include <cmath>

#include "engine/core/scene.h"
#include "engine/render/material.h"
#include "player/player.h"

void GraceCue::Start() { Remember(); }

void GraceCue::Remember() {
  if (!material) return;
  baseRim_ = material->GetColor("_RimColor", baseRim_);
  hadRimPower_ = material->HasFloat("_RimPower");
  baseRimPower_ = material->GetFloat("_RimPower", 2.5f);
}

void GraceCue::LateUpdate() {
  if (!player || !material) return;
  const float left = player->isMove ? player->GraceLeft() : 0.f;
  if (left <= 0.f) {
    if (strength_ > 0.f) {
      material->SetColor("_RimColor", baseRim_);
      if (hadRimPower_) material->SetFloat("_RimPower", baseRimPower_);
    }
    strength_ = 0.f;
    Remember();  // the look may change between contacts (a new skin)
    return;
  }
  // Pulses about four times a second, twice as fast in the last half second.
  const float rate = left < 0.5f ? 8.f : 4.f;
  const float wave = 0.5f + 0.5f * std::cos(static_cast<float>(scene().time.time) * rate * 6.2831853f);
  strength_ = reducedMotion ? 0.8f : 0.45f + 0.55f * wave;
  const engine::Color c{baseRim_.r + (glow.r - baseRim_.r) * strength_, baseRim_.g + (glow.g - baseRim_.g) * strength_,
                        baseRim_.b + (glow.b - baseRim_.b) * strength_, 1.f};
  material->SetColor("_RimColor", c);
  // A wider rim: the glow reaches further in from the outline.
  material->SetFloat("_RimPower", 1.f + (baseRimPower_ - 1.f) * (1.f - 0.7f * strength_));
}
