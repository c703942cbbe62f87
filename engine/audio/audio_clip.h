#pragma once
// A sound clip: mono samples in -1..1 at a sample rate. Clips are made in code (clip_generator.h),
// so the game ships no audio files.
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
  std::string name;
  int sampleRate = 44100;
  std::vector<float> samples;

  float Length() const {
    return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.f;
  }
};

}  // namespace engine
