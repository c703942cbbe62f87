#pragma once
// Sound clips generated in code: tones and noise shaped by an envelope, mixed together.
// The ready-made effects (click, thump, pop, chime) are short and end in silence, so a clip
// played back to back with itself never clicks.
#include <memory>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

// Loudness over a clip: rises linearly to 1 over `attack`, falls to `sustain` over `decay`, holds,
// and falls to 0 over the last `release` seconds. Times are clamped to fit the clip.
struct Envelope {
  float attack = 0.005f;
  float decay = 0.05f;
  float sustain = 0.5f;
  float release = 0.05f;

  // Gain at `t` seconds into a clip of `length` seconds (0 outside the clip).
  float At(float t, float length) const;
};

enum class Waveform { Sine, Square, Triangle, Saw };

struct ToneSpec {
  Waveform wave = Waveform::Sine;
  float startHz = 440.f;
  float endHz = 440.f;  // the pitch glides exponentially from startHz to endHz
  float seconds = 0.2f;
  float volume = 0.8f;  // peak amplitude
  Envelope envelope;
};

struct NoiseSpec {
  float seconds = 0.1f;
  float volume = 0.8f;
  // One-pole low-pass in 0..1: 1 keeps white noise, smaller values darken it.
  float brightness = 1.f;
  Envelope envelope;
  unsigned seed = 1;  // the same seed gives the same clip
};

namespace clips {

constexpr int kSampleRate = 44100;

std::shared_ptr<AudioClip> Tone(const ToneSpec& spec, int sampleRate = kSampleRate);
std::shared_ptr<AudioClip> Noise(const NoiseSpec& spec, int sampleRate = kSampleRate);
// Sums the clips sample by sample (as long as the longest one), clipping the sum to -1..1.
// Clips of another sample rate than the first are left out.
std::shared_ptr<AudioClip> Mix(const std::vector<std::shared_ptr<AudioClip>>& parts);

// A part placed in time: the clip starts `at` seconds in.
struct Placed {
  float at = 0.f;
  std::shared_ptr<AudioClip> clip;
};
// Lays the parts on one timeline (as long as the latest end, or `seconds` when that is longer)
// and sums them, clipping to -1..1; parts of another sample rate than the first are left out.
std::shared_ptr<AudioClip> Sequence(const std::vector<Placed>& parts, float seconds = 0.f);

// Ready-made effects.
std::shared_ptr<AudioClip> Click();  // a dry tick, about 30 ms
std::shared_ptr<AudioClip> Thump();  // a low, falling hit, about 180 ms
std::shared_ptr<AudioClip> Pop();    // a quick rising blip, about 90 ms
std::shared_ptr<AudioClip> Chime();  // a bright two-note bell, about 600 ms

}  // namespace clips

}  // namespace engine
