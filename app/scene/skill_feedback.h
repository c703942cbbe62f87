#pragma once
// Answers skilful play: a gate passed without a loss pops up "Perfect!", an obstacle passed
// close by without a loss pops up "Near miss!", each with a sound of its own; both add to
// the streak (shown as "x N" from the second move on), which a lost piece ends and which
// raises the level's coins (LevelScoring).
#include <memory>
#include <string>
#include <vector>

#include "app/scene/game_scene.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {
class AudioSource;
class Text;
}  // namespace engine

class SkillFeedback : public engine::Component {
 public:
  GameScene* game = nullptr;
  // An obstacle counts as a near miss when the blob's centre passes it closer than this across
  // the road (lanes are 1.4 apart, so a blob resting in the next lane is not close enough).
  float nearMissDistance = 1.3f;
  // No piece lost for this long before passing it.
  float cleanSeconds = 0.5f;
  float popupSeconds = 0.9f;
  bool reducedMotion = false;

  void Awake() override;
  // Connects to the game's events; call once the scene, the scoring included, is built.
  void Connect();
  void LateUpdate() override;

  int NearMisses() const { return nearMisses_; }
  int PerfectGates() const { return perfectGates_; }
  // The pop-up's text while it shows, else empty.
  const std::string& Popup() const;

 private:
  void Show(const std::string& text);
  void Perfect();
  void NearMiss();
  void JudgeObstacles();

  engine::Text* popup_ = nullptr;
  engine::AudioSource* audio_ = nullptr;
  std::shared_ptr<engine::AudioClip> perfectClip_, nearMissClip_;
  float popupLeft_ = 0.f;
  double lastLossAt_ = -1e9;
  double lastNearMissAt_ = -1e9;
  std::vector<bool> passed_;
  bool wasGame_ = false;
  int nearMisses_ = 0;
  int perfectGates_ = 0;
};
