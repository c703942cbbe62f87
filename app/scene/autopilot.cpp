#include "app/scene/autopilot.h"

#include "app/scene/road_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/ui/rect_transform.h"
#include "game/game_logic.h"
#include "level/generate_level.h"
#include "player/player.h"

using engine::PointerEvent;
using engine::PointerPhase;
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kLane = 1.4f;
}

void Autopilot::Emit(PointerPhase phase, const Vec2& p) {
  if (emit)
    emit({phase, p, 0});
  else
    scene().input.QueuePointer({phase, p, 0});
}

void Autopilot::Press(const Vec2& p) {
  Emit(PointerPhase::Down, p);
  fingerDown_ = true;
  finger_ = p;
}

void Autopilot::MoveFinger(const Vec2& p) {
  finger_ = p;
  Emit(PointerPhase::Drag, p);
}

void Autopilot::Release() {
  if (!fingerDown_) return;
  Emit(PointerPhase::Up, finger_);
  fingerDown_ = false;
}

void Autopilot::Tap(const Vec2& p) {
  Emit(PointerPhase::Down, p);
  Emit(PointerPhase::Up, p);
}

void Autopilot::LateUpdate() {
  if (!game || !game->gameLogic || !game->player) return;
  const double now = time().time;
  GameLogic& logic = *game->gameLogic;
  if (logic.isGame && !wasGame_) endedAt_ = -1.0;
  if (!logic.isGame && wasGame_) endedAt_ = now;
  wasGame_ = logic.isGame;
  if (now < waitUntil_) return;

  if (logic.isGame) {
    Steer();
  } else if (logic.IsOne()) {
    Release();
    if (endedAt_ >= 0.0 && now - endedAt_ >= resultPause) Continue();
  } else {
    StartRun();
  }
}

void Autopilot::StartRun() {
  // Waiting for the first touch: wait for the refill, then put the finger down (which
  // starts the level) and keep it there to steer.
  const engine::Screen& s = scene().screen;
  if (game->player->gameJelly.empty()) return;
  Release();
  Press({s.width * 0.5f, s.height * 0.35f});
  waitUntil_ = time().time + 0.05;
}

void Autopilot::Continue() {
  for (engine::Button* button : {game->hud->successContinue, game->hud->failureContinue}) {
    if (!button || !button->gameObject().ActiveInHierarchy()) continue;
    auto* rect = button->gameObject().GetComponent<engine::RectTransform>();
    Tap(rect->Rect().Center());
    // The transition builds the next level; give it time before the next tap.
    waitUntil_ = time().time + 1.5;
    endedAt_ = -1.0;
    return;
  }
}

bool Autopilot::TrackCoordinates(const Vec3& p, float& along, float& lateral) const {
  constexpr float kAhead = 20.f;
  if (!road_.Fits(*game->player, kAhead)) road_.Measure(*game->player, kAhead);
  return road_.Coordinates(p, along, lateral);
}

namespace {

struct Blocker {
  float along;    // distance ahead of the blob
  float lateral;  // centre across the road
  float half;     // half width
};

}  // namespace

float Autopilot::TargetOffset() const {
  const Player& player = *game->player;
  const float d = player.followPoint.distance;
  const float horizon = std::max(8.f, player.forwardSpeed * 1.8f);
  // A little margin: the blob sways while it turns.
  const float bodyHalf = BlobHalfWidth(player) + 0.06f;
  std::vector<Blocker> blockers;
  for (const auto& ref : game->generateLevel->GameEnemy()) {
    Enemy* e = ref.Get();
    float along = 0.f, lateral = 0.f;
    if (!e || !TrackCoordinates(e->transform().Position(), along, lateral)) continue;
    if (along - d < -1.5f || along - d > horizon) continue;
    blockers.push_back({along - d, lateral, ObstacleHalfWidth(*e)});
  }
  std::vector<Vec2> pickups;  // (distance ahead, lateral)
  for (const auto& ref : game->generateLevel->GameJelly()) {
    const JellyBase* j = ref.Get();
    float along = 0.f, lateral = 0.f;
    if (!j || !TrackCoordinates(j->transform().Position(), along, lateral)) continue;
    if (along - d > 0.5f && along - d < horizon) pickups.push_back({along - d, lateral});
  }
  // How far the road is clear for a blob kept between `lo` and `hi` across the road.
  auto clearAhead = [&](float lo, float hi, float until) {
    float nearest = until;
    for (const Blocker& b : blockers)
      if (b.along > -1.2f && b.lateral + b.half > lo - bodyHalf && b.lateral - b.half < hi + bodyHalf)
        nearest = std::min(nearest, std::max(0.f, b.along));
    return nearest;
  };
  const float current = player.CurrentHorizontalOffset();
  const float aimed = player.HorizontalOffset();
  // Seconds to cover most of a sideways move, as the run loop eases the offset.
  const float moveTime = 2.3f / std::max(0.1f, player.horizontalSpeed);
  float best = aimed;
  float bestScore = -1e9f;
  const float limit = player.maxHorizontalOffset;
  for (float x = -limit; x <= limit + 1e-3f; x += limit / 34.f) {
    const float travel = std::abs(x - current);
    const float window = player.forwardSpeed * moveTime * std::min(1.f, travel / kLane) + 0.8f;
    // The sweep from here to there must be clear while the blob moves. When no choice is
    // clear, the one that overlaps the obstacles ahead the least loses the fewest pieces.
    float score = 0.f;
    if (clearAhead(std::min(x, current), std::max(x, current), horizon) < window) {
      score = -1000.f;
      for (const Blocker& b : blockers)
        if (b.along > -1.2f && b.along < window + 2.f)
          score -= std::max(0.f, b.half + bodyHalf - std::abs(b.lateral - x)) * 10.f;
      score -= travel * 0.4f;
    } else {
      // Pickups count only on a clear choice, and only those before the first obstacle.
      const float clear = clearAhead(x, x, horizon);
      score = clear - travel * 0.4f;
      for (const Vec2& p : pickups)
        if (std::abs(p.y - x) < 0.5f && clear > p.x) score += 2.5f;
    }
    if (std::abs(x - aimed) < 0.05f) score += 0.6f;  // no dithering between equal choices
    if (score > bestScore) {
      bestScore = score;
      best = x;
    }
  }
  return std::clamp(best, -limit, limit);
}

float Autopilot::TargetRatio() const {
  // The shape of the nearest gate the blob has not yet cleared: a gate counts as cleared once
  // the whole blob is past its frame, so the blob keeps the shape while it slips through.
  const Player& player = *game->player;
  const float d = player.followPoint.distance;
  const EnemyFrame* next = nullptr;
  float nextAlong = 1e9f;
  for (const auto& ref : game->generateLevel->GameEnemyFrame()) {
    const EnemyFrame* gate = ref.Get();
    float along = 0.f, lateral = 0.f;
    if (!gate || !TrackCoordinates(gate->transform().Position(), along, lateral)) continue;
    if (along + 1.3f > d && along < nextAlong) {
      nextAlong = along;
      next = gate;
    }
  }
  return next ? next->Ratio() : player.Ratio();
}

void Autopilot::Steer() {
  const engine::Screen& s = scene().screen;
  const Player& player = *game->player;
  const Vec2 view = player.ScreenView();
  if (!fingerDown_) {
    Press({s.width * 0.5f, s.height * 0.5f});
    return;
  }
  if (!player.IsDown()) {
    // The first report of a drag only sets the player's buffer.
    MoveFinger(finger_);
    return;
  }
  Vec2 step{0.f};
  if (player.IsMoveHorizontal()) {
    const float change = TargetOffset() - player.HorizontalOffset();
    if (std::abs(view.x) > 1e-6f && player.horizontalKof != 0.f)
      step.x = -change * view.x * static_cast<float>(s.width) / player.horizontalKof;
  } else {
    const float change = TargetRatio() - player.Ratio();
    if (std::abs(view.y) > 1e-6f && player.verticalKof != 0.f)
      step.y = -change * view.y * static_cast<float>(s.height) / player.verticalKof;
  }
  const float len = glm::length(step);
  if (len < 0.25f) return;
  if (len > maxFingerStep) step *= maxFingerStep / len;
  DragBy(step);
}

void Autopilot::DragBy(Vec2 step) {
  const engine::Screen& s = scene().screen;
  const Vec2 next = finger_ + step;
  // Near the edge of the screen the finger lifts and goes down again in the middle.
  if (next.x < 10.f || next.y < 10.f || next.x > s.width - 10.f || next.y > s.height - 10.f) {
    Release();
    waitUntil_ = time().time + 0.02;
    return;
  }
  MoveFinger(next);
}
