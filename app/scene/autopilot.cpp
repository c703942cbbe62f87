#include "app/scene/autopilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/core/scene.h"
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

void Autopilot::Press(const Vec2& p) {
  scene().input.QueuePointer({PointerPhase::Down, p, 0});
  fingerDown_ = true;
  finger_ = p;
}

void Autopilot::MoveFinger(const Vec2& p) {
  finger_ = p;
  scene().input.QueuePointer({PointerPhase::Drag, p, 0});
}

void Autopilot::Release() {
  if (!fingerDown_) return;
  scene().input.QueuePointer({PointerPhase::Up, finger_, 0});
  fingerDown_ = false;
}

void Autopilot::Tap(const Vec2& p) {
  scene().input.QueuePointer({PointerPhase::Down, p, 0});
  scene().input.QueuePointer({PointerPhase::Up, p, 0});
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
  const Player& player = *game->player;
  if (!player.interpolation) return false;
  const float d0 = player.followPoint.distance;
  float best = 1e9f;
  for (float a = d0 - 2.f; a <= d0 + 20.f; a += 0.5f) {
    Vec3 dir = player.followPoint.direction;
    const Vec3 pos = player.interpolation->GetPosition(std::max(0.f, a), dir);
    const Vec3 side = engine::SideVector(dir);
    const float sideLen2 = glm::dot(side, side);
    if (sideLen2 < 1e-6f) continue;
    const Vec3 rel = p - pos;
    const float lat = glm::dot(rel, side) / sideLen2;
    const Vec3 offLine = rel - side * lat;
    const float gap = glm::dot(offLine, offLine) - offLine.y * offLine.y;
    if (gap < best) {
      best = gap;
      along = a;
      lateral = lat;
    }
  }
  return best < 1.5f;
}

float Autopilot::TargetOffset() const {
  const Player& player = *game->player;
  const float d = player.followPoint.distance;
  const float horizon = std::max(8.f, player.forwardSpeed * 1.8f);
  // Obstacles and pickups ahead, per lane, as distances from the blob.
  std::vector<float> obstacles[3];
  int pickups[3] = {0, 0, 0};
  auto laneOf = [](float lateral) { return std::clamp(static_cast<int>(std::lround(lateral / kLane)), -1, 1); };
  for (const auto& ref : game->generateLevel->GameEnemy()) {
    const Enemy* e = ref.Get();
    float along = 0.f, lateral = 0.f;
    if (!e || !TrackCoordinates(e->transform().Position(), along, lateral)) continue;
    if (along - d < -1.5f || along - d > horizon) continue;
    obstacles[laneOf(lateral) + 1].push_back(along - d);
  }
  for (const auto& ref : game->generateLevel->GameJelly()) {
    const JellyBase* j = ref.Get();
    float along = 0.f, lateral = 0.f;
    if (!j || !TrackCoordinates(j->transform().Position(), along, lateral)) continue;
    if (along - d < 1.f || along - d > horizon) continue;
    pickups[laneOf(lateral) + 1]++;
  }
  auto clearAhead = [&](int lane) {
    float nearest = horizon;
    for (float a : obstacles[lane + 1])
      if (a > -1.2f) nearest = std::min(nearest, std::max(0.f, a));
    return nearest;
  };
  // A lane can be reached only if the lanes on the way stay clear while the blob crosses.
  const float crossing = player.forwardSpeed * 0.45f;
  auto reachable = [&](int from, int to) {
    const int stepDir = to > from ? 1 : -1;
    for (int lane = from; lane != to;) {
      lane += stepDir;
      const float window = crossing * static_cast<float>(std::abs(lane - from));
      for (float a : obstacles[lane + 1])
        if (a > -1.2f && a < window + 1.f) return false;
    }
    return true;
  };
  const int current = laneOf(player.CurrentHorizontalOffset());
  const int aimed = laneOf(player.HorizontalOffset());
  int best = aimed;
  float bestScore = -1e9f;
  for (int lane = -1; lane <= 1; ++lane) {
    if (lane != current && !reachable(current, lane)) continue;
    float score = clearAhead(lane) + pickups[lane + 1] * 3.f - std::abs(lane - current) * 0.6f;
    if (lane == aimed) score += 0.8f;  // no dithering between equal lanes
    if (score > bestScore) {
      bestScore = score;
      best = lane;
    }
  }
  return std::clamp(best * kLane, -player.maxHorizontalOffset, player.maxHorizontalOffset);
}

float Autopilot::TargetRatio() const {
  const GenerateLevel& level = *game->generateLevel;
  const auto& gates = level.GameEnemyFrame();
  const int current = level.CurrentEnemyFrame();
  if (current >= 0 && current < static_cast<int>(gates.size()))
    if (const EnemyFrame* gate = gates[static_cast<size_t>(current)].Get())
      if (gate->isActive) return gate->Ratio();
  return game->player->Ratio();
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
  if (std::getenv("AP_TRACE")) std::fprintf(stderr, "t=%.2f d=%.1f off=%.2f cur=%.2f tgt=%.2f vol=%.2f n=%zu ratio=%.2f tr=%.2f\n", time().time, player.followPoint.distance, player.HorizontalOffset(), player.CurrentHorizontalOffset(), player.IsMoveHorizontal() ? TargetOffset() : 0.f, player.Volume(), player.gameJelly.size(), player.Ratio(), player.IsMoveHorizontal() ? 0.f : TargetRatio());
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
  const Vec2 next = finger_ + step;
  // Near the edge of the screen the finger lifts and goes down again in the middle.
  if (next.x < 10.f || next.y < 10.f || next.x > s.width - 10.f || next.y > s.height - 10.f) {
    Release();
    waitUntil_ = time().time + 0.02;
    return;
  }
  MoveFinger(next);
}
