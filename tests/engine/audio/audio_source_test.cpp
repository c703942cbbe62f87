// Sound sources on a machine without sound output: plays are counted, nothing fails, and the
// missing device is reported once as information.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// Without a sound card the sound libraries' own complaints stay off the terminal.
TEST(AudioDevice, WithoutASoundCardNothingIsPrintedToStandardError) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/dev/snd", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().rfind("pcmC", 0) == 0) GTEST_SKIP() << "this machine has a sound card";
  unsetenv("ALSOFT_DRIVERS");
  unsetenv("ALSOFT_LOGLEVEL");
  const std::string path = testing::TempDir() + "/audio-stderr.txt";
  std::fflush(stderr);
  const int saved = dup(2);
  const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  {
    AudioDevice device;
    device.Open();
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  std::ifstream in(path);
  const std::string printed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(printed.find("ALSA"), std::string::npos) << printed;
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
