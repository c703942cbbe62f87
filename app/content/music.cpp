#include "app/content/music.h"

#include <cmath>
#include <vector>

#include "engine/audio/clip_generator.h"

namespace content {

namespace {

constexpr int kRate = 22050;  // enough for soft tones, half the work of the effects' rate

// Frequency of a note `semitones` above middle C.
float Note(int semitones) { return 261.63f * std::pow(2.f, static_cast<float>(semitones) / 12.f); }

std::shared_ptr<engine::AudioClip> Tone(engine::Waveform wave, int semitones, float seconds, float volume,
                                        engine::Envelope envelope, int glide = 0) {
  engine::ToneSpec spec;
  spec.wave = wave;
  spec.startHz = Note(semitones);
  spec.endHz = Note(semitones + glide);
  spec.seconds = seconds;
  spec.volume = volume;
  spec.envelope = envelope;
  return engine::clips::Tone(spec, kRate);
}

}  // namespace

std::shared_ptr<engine::AudioClip> MusicLoop() {
  const float beat = 0.6f;  // 100 beats a minute
  const engine::Envelope pad{0.4f, 0.5f, 0.7f, 0.8f};
  const engine::Envelope pluck{0.005f, 0.18f, 0.2f, 0.25f};
  // C, A minor, F, G: a bar of four beats each.
  const int chords[4][3] = {{0, 4, 7}, {-3, 0, 4}, {-7, -3, 0}, {-5, -1, 2}};
  // The melody on the C major pentatonic, one note or rest (99) per half beat.
  const int melody[32] = {12, 99, 16, 14, 12, 99, 9, 99, 12, 99, 9, 7, 9, 99, 99, 99,
                          5,  99, 7,  9,  12, 99, 9, 99, 7,  99, 4, 7, 2, 99, 99, 99};
  std::vector<engine::clips::Placed> parts;
  for (int bar = 0; bar < 4; ++bar) {
    for (int n : chords[bar]) parts.push_back({bar * 4 * beat, Tone(engine::Waveform::Sine, n, 4 * beat, 0.07f, pad)});
    parts.push_back({bar * 4 * beat, Tone(engine::Waveform::Sine, chords[bar][0] - 12, 4 * beat, 0.09f, pad)});
  }
  for (int i = 0; i < 32; ++i)
    if (melody[i] != 99)
      parts.push_back({i * 0.5f * beat, Tone(engine::Waveform::Triangle, melody[i], 0.55f, 0.1f, pluck)});
  auto clip = engine::clips::Sequence(parts, 16 * beat);
  clip->samples.resize(static_cast<size_t>(16 * beat * kRate));  // the pads' tails end with the loop
  clip->name = "music";
  return clip;
}

std::shared_ptr<engine::AudioClip> WinSting() {
  const engine::Envelope bell{0.004f, 0.15f, 0.35f, 0.3f};
  std::vector<engine::clips::Placed> parts;
  const int rise[4] = {0, 4, 7, 12};
  for (int i = 0; i < 4; ++i)
    parts.push_back(
        {0.11f * static_cast<float>(i), Tone(engine::Waveform::Triangle, rise[i] + 12, 0.45f, 0.35f, bell)});
  for (int n : {12, 16, 19, 24})
    parts.push_back({0.46f, Tone(engine::Waveform::Sine, n, 0.9f, 0.16f, {0.01f, 0.2f, 0.5f, 0.5f})});
  auto clip = engine::clips::Sequence(parts);
  clip->name = "win";
  return clip;
}

std::shared_ptr<engine::AudioClip> LoseSting() {
  const engine::Envelope soft{0.01f, 0.2f, 0.4f, 0.3f};
  std::vector<engine::clips::Placed> parts;
  const int fall[3] = {7, 3, 0};
  for (int i = 0; i < 3; ++i)
    parts.push_back(
        {0.2f * static_cast<float>(i), Tone(engine::Waveform::Triangle, fall[i], 0.4f, 0.3f, soft, i == 2 ? -2 : 0)});
  auto clip = engine::clips::Sequence(parts);
  clip->name = "lose";
  return clip;
}

}  // namespace content
