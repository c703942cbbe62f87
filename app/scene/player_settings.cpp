/*
 * Carries the kept switches over to the audio sources, the effect components and the labels of the
 * pause card. A tap runs Toggle, which flips the flag in the progress record, saves it and calls
 * Apply; Start calls Apply once so that the loaded record takes effect. Music is handled in two
 * places: Apply only stops it, and LateUpdate starts it again.
 */
#include "app/scene/player_settings.h"

#include <fmt/format.h>

#include "app/content/music.h"
#include "app/scene/feedback.h"
#include "app/scene/grace_cue.h"
#include "app/scene/skill_feedback.h"
#include "app/scene/speed_feel.h"
#include "engine/audio/audio_source.h"
#include "engine/core/scene.h"
#include "engine/ui/text.h"
#include "game/progress_store.h"

namespace {

// Points into the live record, so On reads and Toggle writes through the same lookup. Null means
// there is no store.
bool* Flag(PlayerSettings::Switch which) {
  if (!ProgressStore::ins) return nullptr;
  PlayerProgress& p = ProgressStore::ins->progress;
  switch (which) {
    case PlayerSettings::Switch::Sound: return &p.sound;
    case PlayerSettings::Switch::Music: return &p.music;
    case PlayerSettings::Switch::Vibration: return &p.vibration;
    case PlayerSettings::Switch::ReducedMotion: return &p.reducedMotion;
  }
  return nullptr;
}

// Indexed by the value of Switch, so the order has to match the enum, as does that of the HUD's
// switches and switchTexts.
const char* kNames[4] = {"Sound", "Music", "Vibration", "Less motion"};

}  // namespace

bool VibrationOn() { return !ProgressStore::ins || ProgressStore::ins->progress.vibration; }

void PlayerSettings::Awake() {
  music_ = gameObject().AddComponent<engine::AudioSource>();
  music_->clip = content::MusicLoop();
  music_->volume = musicVolume;
}

void PlayerSettings::Connect() {
  for (int i = 0; i < 4; ++i) game->hud->switches[i]->onClick.Add([this, i] { Toggle(static_cast<Switch>(i)); });
}

void PlayerSettings::Start() { Apply(); }

bool PlayerSettings::On(Switch which) const {
  const bool* flag = Flag(which);
  // Without a store everything is at its fresh value: on, reduced motion off.
  return flag ? *flag : which != Switch::ReducedMotion;
}

void PlayerSettings::Toggle(Switch which) {
  bool* flag = Flag(which);
  // Without a store there is nothing to flip, and the labels stay as they are.
  if (!flag) return;
  *flag = !*flag;
  ProgressStore::ins->Save();
  Apply();
}

bool PlayerSettings::MusicPlaying() const { return music_->IsPlaying(); }

void PlayerSettings::Apply() {
  const bool sound = On(Switch::Sound);
  const bool reduced = ReducedMotion();
  for (engine::Component* owner :
       {static_cast<engine::Component*>(game->feedback), static_cast<engine::Component*>(game->skill)})
    if (owner)
      if (auto* source = owner->gameObject().GetComponent<engine::AudioSource>()) source->mute = !sound;
  // No Play here for the other case: LateUpdate sees the idle source and starts it.
  if (!On(Switch::Music)) music_->Stop();
  if (game->feedback) game->feedback->reducedMotion = reduced;
  if (game->graceCue) game->graceCue->reducedMotion = reduced;
  if (game->speedFeel) game->speedFeel->reducedMotion = reduced;
  if (game->skill) game->skill->reducedMotion = reduced;
  for (int i = 0; i < 4; ++i) {
    const Switch which = static_cast<Switch>(i);
    // The label shows the effect and not the kept flag: a system request alone makes it read "Less
    // motion: On".
    const bool on = which == Switch::ReducedMotion ? reduced : On(which);
    game->hud->switchTexts[i]->text = fmt::format("{}: {}", kNames[i], on ? "On" : "Off");
  }
}

void PlayerSettings::LateUpdate() {
  // The loop starts over when it has played out; a switch turned off stopped it.
  if (On(Switch::Music) && !music_->IsPlaying()) music_->Play();
}
