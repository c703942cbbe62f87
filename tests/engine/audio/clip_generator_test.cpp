// Clips made in code: their length, loudness, silent ends, pitch and the envelope's shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/audio/clip_generator.h"

using namespace engine;

namespace {

// The largest distance from zero on either side; an empty clip gives 0.
float Peak(const AudioClip& c) {
  float p = 0.f;
  for (float s : c.samples) p = std::max(p, std::abs(s));
  return p;
}

// Counts steps from below zero to zero or above. A plain wave makes one per cycle, so over one
// second the count is its pitch in Hz.
int RisingZeroCrossings(const AudioClip& c) {
  int n = 0;
  for (size_t i = 1; i < c.samples.size(); ++i) n += c.samples[i - 1] < 0.f && c.samples[i] >= 0.f;
  return n;
}

TEST(ClipGenerator, ReadyMadeEffectsAreShortAudibleAndEndInSilence) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<AudioClip>()> make;
    float minSeconds, maxSeconds;
  };
  const Case cases[] = {{"click", clips::Click, 0.01f, 0.06f},
                        {"thump", clips::Thump, 0.1f, 0.3f},
                        {"pop", clips::Pop, 0.05f, 0.15f},
                        {"chime", clips::Chime, 0.4f, 0.8f}};
  for (const Case& c : cases) {
    const auto clip = c.make();
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clip->name, c.name);
    EXPECT_EQ(clip->sampleRate, clips::kSampleRate);
    EXPECT_GE(clip->Length(), c.minSeconds);
    EXPECT_LE(clip->Length(), c.maxSeconds);
    // The lower bound catches a clip too quiet to hear, the upper one a clip that leaves the range
    // of -1 to 1.
    EXPECT_GT(Peak(*clip), 0.2f);
    EXPECT_LE(Peak(*clip), 1.f);
    // No step at either end, so back-to-back plays do not click.
    EXPECT_LT(std::abs(clip->samples.front()), 0.05f);
    EXPECT_LT(std::abs(clip->samples.back()), 0.01f);
    // The same effect twice is the same clip.
    EXPECT_EQ(clip->samples, c.make()->samples);
  }
}

TEST(ClipGenerator, ToneHasItsPitchAndGlides) {
  ToneSpec steady;
  steady.startHz = steady.endHz = 500.f;
  steady.seconds = 1.f;
  // No attack, decay or release and a hold level of 1: the gain stays full throughout, so the peak
  // can be compared with the volume itself.
  steady.envelope = {0.f, 0.f, 1.f, 0.f};
  const auto tone = clips::Tone(steady);
  EXPECT_EQ(tone->samples.size(), 44100u);
  // The wave's start and end may cost a crossing, hence the tolerance of 2.
  EXPECT_NEAR(RisingZeroCrossings(*tone), 500, 2);
  EXPECT_NEAR(Peak(*tone), steady.volume, 0.01f);

  ToneSpec glide = steady;
  glide.startHz = 200.f;
  glide.endHz = 800.f;
  const auto sweep = clips::Tone(glide);
  AudioClip firstHalf = *sweep, secondHalf = *sweep;
  firstHalf.samples.resize(22050);
  secondHalf.samples.erase(secondHalf.samples.begin(), secondHalf.samples.begin() + 22050);
  // A glide that is even in Hz averages 350 Hz in the first half second and 650 Hz in the second,
  // about 175 crossings against 325, which clears the bar of 262.
  EXPECT_GT(RisingZeroCrossings(secondHalf), RisingZeroCrossings(firstHalf) * 3 / 2);
}

TEST(ClipGenerator, EnvelopeRisesDecaysHoldsAndReleasesToZero) {
  // In a clip of 1 s the gain rises until 0.1, falls to 0.5 by 0.2, holds until 0.8 and reaches 0
  // at 1. So 0.15 is halfway down from 1 to 0.5, giving 0.75, and 0.9 is halfway through the
  // release, giving 0.25. Times outside the clip give 0.
  const Envelope e{0.1f, 0.1f, 0.5f, 0.2f};
  struct Point {
    float t, gain;
  };
  for (const Point p : {Point{0.f, 0.f},
                        {0.05f, 0.5f},
                        {0.1f, 1.f},
                        {0.15f, 0.75f},
                        {0.3f, 0.5f},
                        {0.7f, 0.5f},
                        {0.9f, 0.25f},
                        {1.f, 0.f},
                        {-0.1f, 0.f},
                        {1.1f, 0.f}})
    EXPECT_NEAR(e.At(p.t, 1.f), p.gain, 1e-4f) << "t=" << p.t;
  // Phases longer than a short clip are squeezed into it and it still ends at 0.
  EXPECT_NEAR(e.At(0.05f, 0.05f), 0.f, 1e-4f);
  // A clip of no length must give exactly 0; the NaN of a division by zero would fail this
  // comparison.
  EXPECT_EQ(e.At(0.1f, 0.f), 0.f);
}

// Equal seeds must repeat the noise sample for sample, and another seed must change it.
TEST(ClipGenerator, NoiseIsSeededAndMixClipsTheSum) {
  NoiseSpec spec;
  spec.seconds = 0.05f;
  const auto a = clips::Noise(spec);
  EXPECT_EQ(a->samples, clips::Noise(spec)->samples);
  spec.seed = 7;
  EXPECT_NE(a->samples, clips::Noise(spec)->samples);

  ToneSpec loud;
  loud.wave = Waveform::Square;
  loud.volume = 0.9f;
  loud.envelope = {0.f, 0.f, 1.f, 0.f};
  loud.seconds = 0.1f;
  ToneSpec shortTone = loud;
  shortTone.seconds = 0.02f;
  // The null entry is skipped and the longest part sets the length. While both squares sound, they
  // can add up to 0.9 + 0.9 = 1.8, which is cut to 1.
  const auto mix = clips::Mix({clips::Tone(loud), nullptr, clips::Tone(shortTone)});
  EXPECT_EQ(mix->samples.size(), clips::Tone(loud)->samples.size());
  EXPECT_FLOAT_EQ(Peak(*mix), 1.f);
  // An empty list still returns a clip that can be dereferenced, just without samples; so does a
  // tone of zero seconds.
  EXPECT_TRUE(clips::Mix({})->samples.empty());
  EXPECT_TRUE(clips::Tone(ToneSpec{Waveform::Sine, 440.f, 440.f, 0.f})->samples.empty());
}

}  // namespace

TEST(ClipGenerator, ASequencePlacesEachPartAtItsTime) {
  auto a = std::make_shared<engine::AudioClip>();
  // At 100 samples per second one sample lasts 0.01 s, so the start times 0, 0.01 and 0.05 become
  // the indices 0, 1 and 5.
  a->sampleRate = 100;
  a->samples = {0.5f, 0.5f};
  auto b = std::make_shared<engine::AudioClip>();
  b->sampleRate = 100;
  b->samples = {0.75f};
  const auto seq = engine::clips::Sequence({{0.f, a}, {0.01f, b}, {0.05f, a}}, 0.1f);
  ASSERT_EQ(seq->samples.size(), 10u);  // the given length, longer than the parts
  EXPECT_EQ(seq->samples[0], 0.5f);
  EXPECT_EQ(seq->samples[1], 1.f);  // 0.5 + 0.75, clipped
  EXPECT_EQ(seq->samples[2], 0.f);
  EXPECT_EQ(seq->samples[5], 0.5f);
  EXPECT_EQ(seq->samples[9], 0.f);
  // With no length given, the start at 0.2 s is sample 20 and the part adds 2 more.
  EXPECT_EQ(engine::clips::Sequence({{0.2f, a}})->samples.size(), 22u);  // up to the latest end
  EXPECT_TRUE(engine::clips::Sequence({})->samples.empty());
}
