#pragma once
// The sound output: one OpenAL device and context for the process, opened on the first play.
// Without an output device (CI machines, headless servers) or once muted, every play is silently
// dropped after a single info line; sound is never an error.
#include <memory>
#include <string>

#include "engine/audio/audio_clip.h"

namespace engine {

class AudioDevice {
 public:
  static AudioDevice& Instance();

  AudioDevice();
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Opens the device if that was not tried yet; true when sound can be heard.
  bool Open();
  // Keeps the output closed from now on (headless runs, tests), with one info line naming `reason`.
  void Mute(const std::string& reason);
  bool Available() const;

  // Plays the clip once from the start; returns a voice number, or 0 when nothing is heard
  // (no device, muted, empty clip). The device keeps its own copy of the samples.
  int Play(const std::shared_ptr<const AudioClip>& clip, float volume = 1.f, float pitch = 1.f);
  // True while the voice is still sounding.
  bool IsPlaying(int voice) const;
  // Silences that voice, if it still sounds.
  void Stop(int voice);
  void StopAll();

  // Number of Play calls with a non-empty clip, heard or not.
  long PlayRequests() const { return playRequests_; }

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  long playRequests_ = 0;
};

}  // namespace engine
