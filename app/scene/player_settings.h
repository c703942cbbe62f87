#pragma once
// The player's switches, kept in the second progress record and changed on the pause card:
// sound (the game's effects and stings), music (the soft loop), vibration (the haptic patterns,
// or their stand-in at the screen's edges) and reduced motion (no camera shake, no edge glow,
// no streaks or wider view, a steady grace glow and still pop-ups). Reduced motion is also on
// for a session when the system asks for it (a browser's prefers-reduced-motion, the desktop's
// --reduced-motion), without changing the kept switch.
#include <functional>
#include <memory>

#include "app/scene/game_scene.h"
#include "engine/core/component.h"
#include "engine/platform/haptics.h"

namespace engine {
class AudioSource;
class Text;
}  // namespace engine

class PlayerSettings : public engine::Component {
 public:
  GameScene* game = nullptr;
  bool systemReducedMotion = false;
  float musicVolume = 0.35f;

  enum class Switch { Sound, Music, Vibration, ReducedMotion };

  // Connects the pause card's switches; call once the scene is built.
  void Connect();
  void Awake() override;
  void Start() override;
  void LateUpdate() override;

  // Flips a switch, keeps it and applies it at once.
  void Toggle(Switch which);
  bool On(Switch which) const;
  bool ReducedMotion() const { return On(Switch::ReducedMotion) || systemReducedMotion; }
  bool MusicPlaying() const;

 private:
  void Apply();
  engine::AudioSource* music_ = nullptr;
};

// Haptics that play only while the vibration switch is on.
class SwitchedHaptics : public engine::Haptics {
 public:
  SwitchedHaptics(std::unique_ptr<engine::Haptics> inner, std::function<bool()> enabled)
      : inner_(std::move(inner)), enabled_(std::move(enabled)) {}
  void Play(engine::HapticPattern pattern) override {
    if (inner_ && (!enabled_ || enabled_())) inner_->Play(pattern);
  }

 private:
  std::unique_ptr<engine::Haptics> inner_;
  std::function<bool()> enabled_;
};

// The vibration switch of the kept progress (on when there is no store).
bool VibrationOn();
