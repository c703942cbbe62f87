/*
 * Builds mono clips by calculation: Tone and Noise write samples one at a time, each scaled by the
 * envelope's level at that moment. Mix and Sequence then add finished clips together, and the
 * named effects at the end are fixed recipes made from these pieces. Clips can be combined only
 * when their sample rates match, since nothing here resamples.
 */
#include "engine/audio/clip_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

int SampleCount(float seconds, int sampleRate) {
  // Written as a negated comparison so that a NaN length also gives 0 samples.
  if (!(seconds > 0.f) || sampleRate <= 0) return 0;
  // Rounding matters because 0.03f is slightly below 0.03: at 44100 Hz it gives 1323 samples,
  // where truncation would give 1322.
  return static_cast<int>(std::lround(static_cast<double>(seconds) * sampleRate));
}

// Expects a phase in [0, 1), one full cycle; the triangle starts at -1, peaks at 0.5 and falls
// back.
double Wave(Waveform w, double phase01) {
  switch (w) {
    case Waveform::Square: return phase01 < 0.5 ? 1.0 : -1.0;
    case Waveform::Triangle: return 1.0 - 4.0 * std::abs(phase01 - 0.5);
    case Waveform::Saw: return 2.0 * phase01 - 1.0;
    default: return std::sin(kTwoPi * phase01);
  }
}

}  // namespace

// Attack is fitted into the length first and decay gets what is left, while release overlaps both
// from the end. With sustain 0.4, release 0.1 and length 0.18, the level at 0.13 s is 0.4 x 0.5 =
// 0.2. A stage of zero length is never entered, so neither division meets a zero.
float Envelope::At(float t, float length) const {
  if (!(length > 0.f) || t < 0.f || t > length) return 0.f;
  const float a = std::clamp(attack, 0.f, length);
  const float d = std::clamp(decay, 0.f, length - a);
  const float r = std::clamp(release, 0.f, length);
  const float s = std::clamp(sustain, 0.f, 1.f);
  float level = s;
  if (t < a) {
    level = t / a;
  } else if (t < a + d) {
    level = 1.f + (s - 1.f) * ((t - a) / d);
  }
  // The release scales whatever the level is, so the clip always ends at 0.
  if (r > 0.f && t > length - r) level *= (length - t) / r;
  return level;
}

namespace clips {

std::shared_ptr<AudioClip> Tone(const ToneSpec& spec, int sampleRate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "tone";
  clip->sampleRate = sampleRate;
  const int n = SampleCount(spec.seconds, sampleRate);
  clip->samples.resize(static_cast<size_t>(n));
  // The 1 Hz floor keeps the ratio f1 / f0 finite and positive for the power below.
  const double f0 = std::max(1.0f, spec.startHz), f1 = std::max(1.0f, spec.endHz);
  const double length = static_cast<double>(n) / sampleRate;
  double phase = 0.0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / sampleRate;
    // The glide is geometric, so equal times cover equal musical intervals: 320 to 900 Hz passes
    // about 537 Hz half way, not 610.
    const double hz = length > 0.0 ? f0 * std::pow(f1 / f0, t / length) : f0;
    const float gain = spec.envelope.At(static_cast<float>(t), static_cast<float>(length));
    clip->samples[static_cast<size_t>(i)] = static_cast<float>(Wave(spec.wave, phase) * gain * spec.volume);
    // Phase is accumulated from the current frequency, which keeps the wave continuous during a
    // glide; the wrap holds it in the range Wave expects.
    phase += hz / sampleRate;
    phase -= std::floor(phase);
  }
  return clip;
}

std::shared_ptr<AudioClip> Noise(const NoiseSpec& spec, int sampleRate) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "noise";
  clip->sampleRate = sampleRate;
  const int n = SampleCount(spec.seconds, sampleRate);
  clip->samples.resize(static_cast<size_t>(n));
  const float length = static_cast<float>(n) / static_cast<float>(sampleRate);
  const float k = std::clamp(spec.brightness, 0.001f, 1.f);
  // A zero state would stay zero through every shift and xor, so seed 0 runs as 1.
  uint32_t state = spec.seed ? spec.seed : 1u;  // xorshift: the same seed gives the same clip on every platform
  float filtered = 0.f;
  for (int i = 0; i < n; ++i) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    const float white = static_cast<float>(state) / 2147483648.f - 1.f;
    // One-pole low-pass: each sample moves by the fraction k towards the white noise, so 1 passes
    // it unchanged and small values give a duller, quieter sound.
    filtered += k * (white - filtered);
    const float gain = spec.envelope.At(static_cast<float>(i) / static_cast<float>(sampleRate), length);
    clip->samples[static_cast<size_t>(i)] = std::clamp(filtered * gain * spec.volume, -1.f, 1.f);
  }
  return clip;
}

std::shared_ptr<AudioClip> Mix(const std::vector<std::shared_ptr<AudioClip>>& parts) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "mix";
  const AudioClip* first = nullptr;
  for (const auto& p : parts)
    if (p) {
      first = p.get();
      break;
    }
  // With no usable part the result is an empty clip, not null.
  if (!first) return clip;
  clip->sampleRate = first->sampleRate;
  for (const auto& p : parts) {
    if (!p || p->sampleRate != clip->sampleRate) continue;
    if (p->samples.size() > clip->samples.size()) clip->samples.resize(p->samples.size(), 0.f);
    for (size_t i = 0; i < p->samples.size(); ++i) clip->samples[i] += p->samples[i];
  }
  // Clamping waits until all parts are added: 0.8 + 0.7 - 0.9 gives 0.6, while clamping after each
  // part would give 0.1.
  for (float& s : clip->samples) s = std::clamp(s, -1.f, 1.f);
  return clip;
}

std::shared_ptr<AudioClip> Sequence(const std::vector<Placed>& parts, float seconds) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = "sequence";
  int rate = 0;
  for (const Placed& p : parts)
    if (p.clip) {
      rate = p.clip->sampleRate;
      break;
    }
  if (rate <= 0) return clip;
  clip->sampleRate = rate;
  // `seconds` is a minimum length: a part that runs past it extends the clip. At 44100 Hz, a
  // 26460-sample part placed at 0.5 s starts at 22050 and needs 48510 samples.
  clip->samples.assign(static_cast<size_t>(std::max(0.f, seconds) * static_cast<float>(rate)), 0.f);
  for (const Placed& p : parts) {
    if (!p.clip || p.clip->sampleRate != rate) continue;
    const size_t start = static_cast<size_t>(std::max(0.f, p.at) * static_cast<float>(rate));
    if (start + p.clip->samples.size() > clip->samples.size())
      clip->samples.resize(start + p.clip->samples.size(), 0.f);
    for (size_t i = 0; i < p.clip->samples.size(); ++i) clip->samples[start + i] += p.clip->samples[i];
  }
  for (float& s : clip->samples) s = std::clamp(s, -1.f, 1.f);
  return clip;
}

std::shared_ptr<AudioClip> Click() {
  NoiseSpec noise;
  noise.seconds = 0.03f;
  noise.volume = 0.6f;
  noise.brightness = 0.8f;
  noise.envelope = {0.001f, 0.01f, 0.2f, 0.015f};
  auto clip = Mix({Noise(noise), Tone({Waveform::Sine, 2200.f, 1800.f, 0.03f, 0.3f, {0.001f, 0.01f, 0.1f, 0.015f}})});
  clip->name = "click";
  return clip;
}

std::shared_ptr<AudioClip> Thump() {
  NoiseSpec noise;
  noise.seconds = 0.06f;
  noise.volume = 0.4f;
  noise.brightness = 0.08f;
  noise.envelope = {0.002f, 0.02f, 0.3f, 0.03f};
  // The noise lasts only the first third of the tone, so it colours the onset and the low glide
  // rings on alone.
  auto clip = Mix({Tone({Waveform::Sine, 140.f, 50.f, 0.18f, 0.9f, {0.003f, 0.06f, 0.4f, 0.1f}}), Noise(noise)});
  clip->name = "thump";
  return clip;
}

std::shared_ptr<AudioClip> Pop() {
  auto clip = Tone({Waveform::Triangle, 320.f, 900.f, 0.09f, 0.7f, {0.004f, 0.03f, 0.5f, 0.04f}});
  clip->name = "pop";
  return clip;
}

std::shared_ptr<AudioClip> Chime() {
  const Envelope bell{0.004f, 0.15f, 0.35f, 0.3f};
  auto low = Tone({Waveform::Sine, 880.f, 880.f, 0.6f, 0.35f, bell});
  // The higher note enters a little later, which makes the chime rise.
  auto high = Tone({Waveform::Sine, 1318.5f, 1318.5f, 0.52f, 0.25f, bell});
  // The 0.08 s of silence plus the 0.52 s note match the low note's 0.6 s, so both fade out
  // together.
  high->samples.insert(high->samples.begin(), static_cast<size_t>(kSampleRate * 0.08f), 0.f);
  auto clip = Mix({low, high});
  clip->name = "chime";
  return clip;
}

}  // namespace clips

}  // namespace engine
