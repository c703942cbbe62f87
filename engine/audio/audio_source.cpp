/*
 * Both play calls meet in StartVoice, which records the request and keeps the voice number that
 * IsPlaying and Stop work on.
 */
#include "engine/audio/audio_source.h"

#include <algorithm>

#include "engine/audio/audio_device.h"

namespace engine {

void AudioSource::Awake() {
  if (playOnAwake) Play();
}

void AudioSource::Play() { StartVoice(clip, 1.f); }

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& other, float volumeScale) {
  StartVoice(other, volumeScale);
}

bool AudioSource::IsPlaying() const { return voice_ != 0 && AudioDevice::Instance().IsPlaying(voice_); }

void AudioSource::Stop() {
  AudioDevice::Instance().Stop(voice_);
  voice_ = 0;
}

void AudioSource::StartVoice(const std::shared_ptr<AudioClip>& c, float gain) {
  if (!c) return;
  ++playCount_;
  lastPlayed_ = c;
  // A muted call is already counted and leaves voice_ alone, so IsPlaying and Stop still refer to
  // the voice before it.
  if (mute) return;
  voice_ = AudioDevice::Instance().Play(c, std::clamp(volume * gain, 0.f, 1.f), pitch);
}

}  // namespace engine
