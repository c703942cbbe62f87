/*
 * Plays the game through a simulated finger. Each Steer call stores what the screen shows as a
 * timed sight, recalls one that is about reactionTime old, and picks from it a lane or a shape,
 * depending on whether the player's present gesture is horizontal. The gap between that choice and
 * the blob's present state becomes a finger step in pixels, capped in speed and then shaken. All
 * noise comes from one generator seeded in Start, so adding or reordering draws changes every
 * later one.
 */
#include "app/scene/human_player.h"

#include <algorithm>
#include <cmath>

#include "app/scene/road_view.h"
#include "engine/render/camera.h"
#include "game/game_logic.h"
#include "level/generate_level.h"
#include "player/player.h"

using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float kLane = 1.4f;
}

void HumanPlayer::Start() { rng_.seed(noiseSeed); }

// A spread of zero or less turns the noise off and draws nothing. The distribution is made anew
// for each call, so it carries no cached value from one spread to another.
float HumanPlayer::Gauss(float spread) {
  if (spread <= 0.f) return 0.f;
  std::normal_distribution<float> n(0.f, spread);
  return n(rng_);
}

// With no main camera everything counts as visible. The depth test is needed because a point
// behind the camera can still project inside the screen rectangle.
bool HumanPlayer::OnScreen(const Vec3& p) const {
  const engine::Camera* cam = engine::Camera::Main(scene());
  if (!cam) return true;
  const engine::Screen& s = scene().screen;
  const Vec3 q = cam->WorldToScreenPoint(p);
  return q.z > 0.f && q.x >= 0.f && q.x <= static_cast<float>(s.width) && q.y >= 0.f &&
         q.y <= static_cast<float>(s.height);
}

HumanPlayer::Sight HumanPlayer::Look() const {
  const Player& player = *game->player;
  const GenerateLevel& level = *game->generateLevel;
  Sight sight;
  sight.at = time().time;
  const float d = player.followPoint.distance;
  // Sets no lower bound on the distance, so things behind the blob can pass; ChooseOffset and
  // ChooseRatio each drop those by their own margin.
  auto place = [&](const Vec3& p, float& along, float& lateral) {
    return OnScreen(p) && ::TrackCoordinates(player, p, viewDistance, along, lateral) && along - d <= viewDistance;
  };
  for (const auto& ref : level.GameEnemy()) {
    Enemy* e = ref.Get();
    float along = 0.f, lateral = 0.f;
    if (e && place(e->transform().Position(), along, lateral))
      sight.obstacles.push_back({along, lateral, ObstacleHalfWidth(*e), 1.f});
  }
  for (const auto& ref : level.GameJelly()) {
    const JellyBase* j = ref.Get();
    float along = 0.f, lateral = 0.f;
    if (j && place(j->transform().Position(), along, lateral)) sight.pickups.push_back({along, lateral, 0.5f, 1.f});
  }
  for (const auto& ref : level.GameEnemyFrame()) {
    const EnemyFrame* gate = ref.Get();
    float along = 0.f, lateral = 0.f;
    // A gate is read by its opening, which stands above the road.
    if (gate && place(gate->transform().Position() + Vec3{0.f, 0.8f, 0.f}, along, lateral))
      sight.gates.push_back({along, lateral, 0.f, gate->Ratio()});
  }
  return sight;
}

// Scans from oldest to newest, so the last match wins: at time 10.0 with a 0.25 s reaction, sights
// from 9.70, 9.74 and 9.80 give the one from 9.74. The result points into sights_ and is null only
// when that is empty.
const HumanPlayer::Sight* HumanPlayer::Recalled() const {
  const double cutoff = time().time - reactionTime;
  const Sight* best = sights_.empty() ? nullptr : &sights_.front();
  for (const Sight& s : sights_)
    if (s.at <= cutoff + 1e-6) best = &s;
  return best;
}

float HumanPlayer::ChooseOffset(const Sight& sight) {
  const Player& player = *game->player;
  const float d = player.followPoint.distance;
  const float body = BlobHalfWidth(player) + 0.05f;
  const float limit = player.maxHorizontalOffset;
  // How far a lane stays clear for the blob, counted from the blob.
  auto clearFor = [&](float lo, float hi) {
    float nearest = viewDistance;
    for (const Thing& o : sight.obstacles) {
      const float ahead = o.along - d;
      // An obstacle up to one unit behind still blocks its lane, with a clear distance of 0,
      // because the blob may still be beside it.
      if (ahead < -1.f) continue;
      if (o.lateral + o.half > lo - body && o.lateral - o.half < hi + body)
        nearest = std::min(nearest, std::max(0.f, ahead));
    }
    return nearest;
  };
  const float here = player.HorizontalOffset();
  float best = lane_;
  float bestScore = -1e9f;
  // A person thinks in lanes, and in the gaps between them when the lanes are closed.
  for (float x : {-kLane, -kLane * 0.5f, 0.f, kLane * 0.5f, kLane}) {
    x = std::clamp(x, -limit, limit);
    const float clear = clearFor(x, x);
    // The way over must be open too, at least for the time the move takes.
    const float sweep = clearFor(std::min(x, here), std::max(x, here));
    // Allows 0.35 s of travel for a full lane change plus one unit of margin: at speed 10, a move
    // of 1.4 needs 10 * 0.35 + 1 = 4.5 clear units.
    const float needed = player.forwardSpeed * 0.35f * std::abs(x - here) / kLane + 1.f;
    float score = clear - std::abs(x - here) * 0.6f;
    // Outweighs the 32 units of clear road that the default viewDistance can give.
    if (sweep < needed) score -= 50.f;
    if (std::fmod(std::abs(x), kLane) > 0.1f) score -= 2.f;  // gaps only when needed
    for (const Thing& p : sight.pickups)
      if (std::abs(p.lateral - x) < 0.5f && p.along - d > 0.5f && p.along - d < clear) score += 3.f;
    if (std::abs(x - lane_) < 0.05f) score += 1.f;  // stays with a choice
    if (score > bestScore) {
      bestScore = score;
      best = x;
    }
  }
  // The slip is drawn only when the lane changes, so the aim stays steadily off instead of jumping
  // on each call.
  if (std::abs(best - lane_) > 0.05f) {
    lane_ = best;
    aimSlip_ = Gauss(aimError);
  }
  return std::clamp(lane_ + aimSlip_, -limit, limit);
}

float HumanPlayer::ChooseRatio(const Sight& sight) {
  const Player& player = *game->player;
  const float d = player.followPoint.distance;
  // The nearest gate not yet behind the blob; until one is seen the blob keeps its shape.
  const Thing* next = nullptr;
  for (const Thing& g : sight.gates)
    if (g.along + 1.3f > d && (!next || g.along < next->along)) next = &g;
  if (!next) return player.Ratio();
  // A gate is recognised by its place on the track, so its shape is misjudged once and then kept.
  // A ratio of 1.5 with a draw of 0.1 is held as 1.65.
  if (std::abs(next->along - gateAlong_) > 0.5f) {
    gateAlong_ = next->along;
    judgedRatio_ = std::clamp(next->ratio * (1.f + Gauss(shapeError)), 0.5f, 2.f);
  }
  return judgedRatio_;
}

void HumanPlayer::Steer() {
  const engine::Screen& s = scene().screen;
  const Player& player = *game->player;
  // The trimming that follows drops the front only when the second sight is old enough too, so the
  // one Recalled needs stays in the queue.
  sights_.push_back(Look());
  while (sights_.size() > 2 && sights_[1].at <= time().time - reactionTime) sights_.pop_front();
  if (!fingerDown_) {
    Press({s.width * 0.5f, s.height * 0.5f});
    return;
  }
  if (!player.IsDown()) {
    MoveFinger(finger_);
    return;
  }
  const Sight* seen = Recalled();
  if (!seen) return;
  const Vec2 view = player.ScreenView();
  Vec2 step{0.f};
  if (player.IsMoveHorizontal()) {
    const float change = ChooseOffset(*seen) - player.HorizontalOffset();
    if (std::abs(view.x) > 1e-6f && player.horizontalKof != 0.f)
      step.x = -change * view.x * static_cast<float>(s.width) / player.horizontalKof;
  } else {
    const float change = ChooseRatio(*seen) - player.Ratio();
    if (std::abs(view.y) > 1e-6f && player.verticalKof != 0.f)
      step.y = -change * view.y * static_cast<float>(s.height) / player.verticalKof;
  }
  // The floor on the frame time keeps the cap above zero. At 900 pixels per second and 1/60 s the
  // cap is 15, so a step of 60 is scaled by a quarter.
  const float most = fingerSpeed * std::max(time().deltaTime, 1e-4f);
  const float len = glm::length(step);
  // Tested before the tremor is added, so a finger within a pixel of its goal rests instead of
  // shaking.
  if (len < 1.f) return;
  if (len > most) step *= most / len;
  step += Vec2{Gauss(handTremor), Gauss(handTremor)};
  DragBy(step);
}
