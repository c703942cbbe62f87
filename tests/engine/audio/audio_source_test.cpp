// Sound sources on a machine without sound output: plays are counted, nothing fails, and the
// missing device is reported once as information.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/clip_generator.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

int InfoLinesAbout(const LogCapture& log, const std::string& text) {
  int n = 0;
  for (const std::string& line : log.Lines()) n += line.find(text) != std::string::npos;
  return n;
}

// No backend can be found: the first play reports it once and every play stays silent.
TEST(AudioDevice, WithoutAnOutputDeviceSoundIsSilentAfterOneInfoLine) {
  setenv("ALSOFT_DRIVERS", "no-such-backend", 1);
  LogCapture log;
  Scene scene;
  auto* source = scene.CreateObject("speaker")->AddComponent<AudioSource>();
  source->clip = clips::Pop();
  for (int i = 0; i < 5; ++i) source->Play();
  EXPECT_FALSE(AudioDevice::Instance().Available());
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->PlayCount(), 5);
  EXPECT_EQ(InfoLinesAbout(log, "sound is off"), 1);
  for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("error"), std::string::npos) << line;
  AudioDevice::Instance().Mute("test");  // muting a closed output is one more info line, no failure
  EXPECT_FALSE(AudioDevice::Instance().Available());
}

TEST(AudioSource, PlaysItsClipOrAOneShotAndIgnoresAbsentClips) {
  AudioDevice::Instance().Mute("test");
  Scene scene;
  auto* source = scene.CreateObject("speaker")->AddComponent<AudioSource>();
  const long before = AudioDevice::Instance().PlayRequests();
  source->Play();  // no clip: nothing
  source->PlayOneShot(nullptr);
  EXPECT_EQ(source->PlayCount(), 0);
  EXPECT_EQ(source->LastPlayed(), nullptr);

  source->clip = clips::Click();
  const auto chime = clips::Chime();
  source->Play();
  source->PlayOneShot(chime, 0.5f);
  EXPECT_EQ(source->PlayCount(), 2);
  EXPECT_EQ(source->LastPlayed(), chime.get());
  EXPECT_EQ(AudioDevice::Instance().PlayRequests(), before + 2);

  source->mute = true;  // a muted source counts the request but sends nothing to the device
  source->Play();
  EXPECT_EQ(source->PlayCount(), 3);
  EXPECT_EQ(AudioDevice::Instance().PlayRequests(), before + 2);

  auto* eager = scene.CreateObject("eager")->AddComponent<AudioSource>();
  eager->playOnAwake = true;
  eager->clip = clips::Thump();
  scene.Step(0.016f);
  EXPECT_EQ(eager->PlayCount(), 1);
}

}  // namespace
