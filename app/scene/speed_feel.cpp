/*
 * Derives a smoothed speed from the distance the blob covers each frame and turns it into a wider
 * camera view and streaks at the screen's sides. Start remembers the camera's base view and builds
 * a fixed set of streaks; LateUpdate then only moves, sizes and fades them, so nothing is created
 * during play.
 */
#include "app/scene/speed_feel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/scene.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "player/player.h"

void SpeedFeel::Start() {
  camera_ = engine::Camera::Main(scene());
  // LateUpdate sets the view to this base plus the extra, so widening never adds up from frame to
  // frame.
  if (camera_) baseFov_ = camera_->fieldOfView;
  if (!hudRoot) return;
  engine::GameObject* layer = scene().CreateObject("SpeedLines", hudRoot);
  layer->AddComponent<engine::RectTransform>()->StretchToParent();
  layer->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
  layer->transform().SetAsFirstSibling();  // under every panel and label
  for (int i = 0; i < streakCount; ++i) {
    engine::GameObject* go = scene().CreateObject("Streak" + std::to_string(i), &layer->transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.f, 1.f};
    auto* img = go->AddComponent<engine::Image>();
    img->color = {1.f, 1.f, 1.f, 0.f};
    img->cornerRadius = 4.f;
    // Half at each side, spread over the outer fifth of the screen.
    const bool left = i % 2 == 0;
    // Scatters the streaks without random numbers: i = 1, 2, 3 give 0.37, 0.74 and 0.11, which
    // puts streak 1 at x = 989.7 and streak 2 at 160.6.
    const float spread = static_cast<float>((i * 37) % 100) / 100.f;
    Streak s;
    s.image = img;
    s.x = left ? 20.f + spread * 190.f : 1060.f - spread * 190.f;
    s.phase = static_cast<float>((i * 53) % 100) / 100.f;
    s.rate = 1.6f + static_cast<float>((i * 29) % 10) * 0.12f;
    streaks_.push_back(s);
  }
  // The drag pad below the streaks must stay the bottom-most element; the layer goes just above it.
  layer->transform().SetSiblingIndex(1);
}

void SpeedFeel::LateUpdate() {
  if (!player) return;
  const float dt = scene().time.deltaTime;
  const float distance = player->followPoint.distance;
  float now = 0.f;
  // Needs two moving frames in a row, so a jump in distance while standing still is not read as
  // speed. A step backwards counts as 0.
  if (player->isMove && wasMoving_ && dt > 0.f) now = std::max(0.f, (distance - lastDistance_) / dt);
  wasMoving_ = player->isMove;
  lastDistance_ = distance;
  // Closes part of the gap each frame, 8 percent at 0.02 seconds; the cap at 1 prevents overshoot
  // on long frames.
  if (dt > 0.f) speed_ += (now - speed_) * std::min(1.f, dt * 4.f);

  const float over = std::max(0.f, speed_ - cruiseSpeed);
  // With the defaults a speed of 11.5 is 4.5 over, giving intensity 0.5 and 4.05 degrees more. The
  // floor of 0.1 avoids dividing by zero when both speeds are equal.
  intensity_ = reducedMotion ? 0.f : std::clamp(over / std::max(fullSpeed - cruiseSpeed, 0.1f), 0.f, 1.f);
  extraFov_ = reducedMotion ? 0.f : std::min(over * fovPerSpeed, maxExtraFov);
  if (camera_) camera_->fieldOfView = baseFov_ + extraFov_;

  // Rounded up, so the faintest intensity shows one streak; 0.5 shows 6 of 12. Sides alternate by
  // index, so the first ones shown are spread over both.
  const int shown = static_cast<int>(std::ceil(intensity_ * static_cast<float>(streaks_.size())));
  for (size_t i = 0; i < streaks_.size(); ++i) {
    Streak& s = streaks_[i];
    s.phase += dt * s.rate * (0.6f + intensity_);
    // Keeps only the fraction, which sends a finished streak back to the top.
    s.phase -= std::floor(s.phase);
    auto* rect = s.image->gameObject().GetComponent<engine::RectTransform>();
    const float length = 120.f + 260.f * intensity_;
    // From the upper third of the screen down past its bottom edge, fading in and out.
    rect->anchoredPosition = {s.x, -600.f - s.phase * 1500.f};
    rect->sizeDelta = {6.f + 4.f * intensity_, length};
    // Zero at both ends of the run, so the jump back to the top is not seen.
    const float fade = std::sin(s.phase * 3.1415927f);
    s.image->color.a = static_cast<int>(i) < shown ? (0.25f + 0.4f * intensity_) * fade : 0.f;
  }
}
