/*
 * Rewards clean play with a pop-up, a sound and a count passed to the scoring. Perfect gates
 * arrive as an event from the feedback component, while near misses are found here by checking the
 * obstacles each frame the blob moves. Both end in Show, which sets the text and restarts the
 * countdown that LateUpdate turns into fade, swell and rise. Connect has to run before any of
 * this, since it creates the pop-up and LateUpdate does nothing without it.
 */
#include "app/scene/skill_feedback.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "app/scene/feedback.h"
#include "app/scene/level_scoring.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "game/game_logic.h"
#include "level/enemy.h"
#include "level/generate_level.h"
#include "player/player.h"

using engine::Vec3;

void SkillFeedback::Awake() {
  audio_ = gameObject().AddComponent<engine::AudioSource>();
  // Perfect: a bright rising pair of notes over the gate's chime; near miss: a short whoosh.
  engine::ToneSpec up;
  up.wave = engine::Waveform::Triangle;
  up.startHz = 880.f;
  up.endHz = 1320.f;
  up.seconds = 0.18f;
  up.volume = 0.45f;
  engine::ToneSpec high = up;
  // Both ends are set because the copy would otherwise keep the glide of the first tone; equal
  // ends hold the pitch steady.
  high.startHz = high.endHz = 1760.f;
  high.seconds = 0.25f;
  high.volume = 0.3f;
  perfectClip_ = engine::clips::Mix({engine::clips::Tone(up), engine::clips::Tone(high)});
  engine::NoiseSpec whoosh;
  whoosh.seconds = 0.22f;
  whoosh.volume = 0.5f;
  whoosh.brightness = 0.25f;
  whoosh.envelope = {0.08f, 0.06f, 0.6f, 0.1f};
  whoosh.seed = 23;
  nearMissClip_ = engine::clips::Noise(whoosh);
}

void SkillFeedback::Connect() {
  // The pop-up becomes a sibling of the HUD's pulse, under the same parent.
  engine::Transform* root = game->hud->pulse->transform().Parent();
  engine::GameObject* go = scene().CreateObject("SkillPopup", root);
  auto* rect = go->AddComponent<engine::RectTransform>();
  rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1.f};
  rect->anchoredPosition = {0.f, -420.f};
  rect->sizeDelta = {900.f, 130.f};
  // Lets touches through to whatever lies beneath the pop-up.
  go->AddComponent<engine::CanvasGroup>()->blocksRaycasts = false;
  popup_ = go->AddComponent<engine::Text>();
  popup_->fontSize = 92.f;
  popup_->color = {1.f, 0.86f, 0.3f, 1.f};
  popup_->outlineColor = {0.30f, 0.18f, 0.42f, 1.f};
  popup_->outlineWidth = 9.f;
  game->feedback->onGatePassed.Add([this](Vec3) { Perfect(); });
  // Kept in game time, the same clock JudgeObstacles compares with. The starting value of -1e9
  // makes a run clean until its first loss.
  game->onPieceLost->Add([this] { lastLossAt_ = scene().time.time; });
}

const std::string& SkillFeedback::Popup() const {
  static const std::string none;
  return popupLeft_ > 0.f && popup_ ? popup_->text : none;
}

void SkillFeedback::Show(const std::string& text) {
  const int streak = game->scoring ? game->scoring->Streak() : 0;
  popup_->text = streak >= 2 ? fmt::format("{}  x{}", text, streak) : text;
  popupLeft_ = popupSeconds;
}

void SkillFeedback::Perfect() {
  if (!game->gameLogic->isGame) return;
  ++perfectGates_;
  // Counted before Show, which reads the streak, so that the number shown can include this move.
  if (game->scoring) game->scoring->CountPerfectGate();
  Show("Perfect!");
  audio_->PlayOneShot(perfectClip_, 0.7f);
}

void SkillFeedback::NearMiss() {
  ++nearMisses_;
  if (game->scoring) game->scoring->CountNearMiss();
  Show("Near miss!");
  audio_->PlayOneShot(nearMissClip_, 0.8f);
}

// An obstacle is judged once, when the blob's centre passes it along the road.
void SkillFeedback::JudgeObstacles() {
  const auto& obstacles = game->generateLevel->GameEnemy();
  // A list of another size is taken as a new set of obstacles; a new level with the same number is
  // covered by the clear in LateUpdate.
  if (passed_.size() != obstacles.size()) passed_.assign(obstacles.size(), false);
  const Player& player = *game->player;
  Vec3 forward = -player.followPoint.direction;
  // Flattened to the ground, so slopes do not change the distances; a direction that is almost
  // vertical leaves nothing to normalize.
  forward.y = 0.f;
  if (glm::length(forward) < 1e-4f) return;
  forward = glm::normalize(forward);
  // Forward turned a quarter in the ground plane: (0, 0, 1) gives (1, 0, 0). It has length 1, so
  // the dot product below is a distance in world units.
  const Vec3 side{forward.z, 0.f, -forward.x};
  const Vec3 blob = player.transform().Position();
  const double now = scene().time.time;
  for (size_t i = 0; i < obstacles.size(); ++i) {
    const Enemy* obstacle = obstacles[i].Get();
    if (!obstacle || passed_[i]) continue;
    const Vec3 rel = (obstacle->enemyT ? obstacle->enemyT->Position() : obstacle->transform().Position()) - blob;
    const float along = glm::dot(rel, forward);
    if (along > -0.3f) continue;
    // Marked before the other tests, so an obstacle passed too wide or just after a loss is not
    // looked at again.
    passed_[i] = true;
    if (along < -4.f) continue;  // left behind long ago (the level was just built)
    const bool close = std::abs(glm::dot(rel, side)) < nearMissDistance;
    const bool clean = now - lastLossAt_ > cleanSeconds;
    // Two obstacles of one row passed at once count as one move.
    if (close && clean && now - lastNearMissAt_ > 0.25) {
      lastNearMissAt_ = now;
      NearMiss();
    }
  }
}

void SkillFeedback::LateUpdate() {
  if (!game || !popup_) return;
  const bool isGame = game->gameLogic->isGame;
  // Reset only when play begins, so the counts can still be read after the level has ended.
  if (isGame && !wasGame_) {
    passed_.clear();
    nearMisses_ = perfectGates_ = 0;
  }
  wasGame_ = isGame;
  if (isGame && game->player->isMove) JudgeObstacles();

  // Unscaled time, so the pop-up runs out at the same pace when game time is slowed or stopped.
  popupLeft_ = std::max(0.f, popupLeft_ - scene().time.unscaledDeltaTime);
  if (!isGame) popupLeft_ = 0.f;
  const float shown = popupSeconds > 0.f ? 1.f - popupLeft_ / popupSeconds : 1.f;  // 0 at the start, 1 at the end
  // Opaque until the last 35 percent of its time: with 0.9 seconds it fades over the final 0.315.
  popup_->color.a = popupLeft_ > 0.f ? std::min(1.f, popupLeft_ / (popupSeconds * 0.35f)) : 0.f;
  // A quick swell past full size and back, then it rises a little as it fades.
  float scale = 1.f;
  // Starts at 0.6, peaks at 1.15 when `shown` is about 0.157, and is near 1.1 when this stretch
  // ends and the scale returns to 1.
  if (!reducedMotion && shown < 0.2f) scale = 0.6f + 0.55f * std::sin(shown / 0.2f * 2.0f);
  popup_->transform().SetLocalScale({scale, scale, 1.f});
  auto* rect = popup_->gameObject().GetComponent<engine::RectTransform>();
  rect->anchoredPosition = {0.f, -420.f + (reducedMotion ? 0.f : 60.f * shown)};
}
