#pragma once
// A sound source in the scene: plays its clip, or any clip once, through the audio device.
#include <memory>

#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"

namespace engine {

class AudioSource : public Component {
 public:
  std::shared_ptr<AudioClip> clip;
  float volume = 1.f;  // 0..1
  float pitch = 1.f;   // playback speed factor
  bool mute = false;
  bool playOnAwake = false;

  void Awake() override;

  // Plays `clip` once from the start; nothing when there is no clip.
  void Play();
  // Plays another clip once at volume x volumeScale; nothing when `other` is absent.
  void PlayOneShot(const std::shared_ptr<AudioClip>& other, float volumeScale = 1.f);
  // True while the last clip this source started is still sounding.
  bool IsPlaying() const;
  // Silences the last clip this source started.
  void Stop();

  // How many clips this source was asked to play, and the last one (heard or not).
  int PlayCount() const { return playCount_; }
  const AudioClip* LastPlayed() const { return lastPlayed_.get(); }

 private:
  // Starts `c` once at volume x gain (nothing without a clip); counted even when muted.
  void StartVoice(const std::shared_ptr<AudioClip>& c, float gain);
  int voice_ = 0;
  int playCount_ = 0;
  std::shared_ptr<AudioClip> lastPlayed_;
};

}  // namespace engine
