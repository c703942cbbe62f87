/*
 * Runs the SDK component frame by frame in headless scenes and checks its effect on the social and
 * analytics clients and on the scene's time. The fixture installs both clients in the global
 * services before a test and resets the services afterwards. The services own the clients, so
 * tests read results through a raw pointer to the social client and a counter in the fixture.
 */
#include <gtest/gtest.h>

#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/services/services.h"
#include "game/sdk.h"

namespace {

class RecordingAnalytics : public engine::AnalyticsClient {
 public:
  // Counts into the fixture's integer, because the client itself is out of reach once it has been
  // moved into the services.
  int* initialized;
  explicit RecordingAnalytics(int* counter) : initialized(counter) {}
  void Initialize() override { ++*initialized; }
  void ProgressionEvent(engine::ProgressionStatus, const std::string&) override {}
};

// Counts the frames it runs while the game is not paused.
class Ticker : public engine::Component {
 public:
  int ticks = 0;
  void Start() override { StartTask(Run()); }
  engine::FrameTask Run() {
    while (true) {
      co_await engine::Seconds(0.05f);
      ++ticks;
    }
  }
};

class SdkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto s = std::make_unique<engine::LocalSocialClient>();
    // Must come before the move, which leaves `s` null.
    social = s.get();
    engine::Services::Get().SetSocial(std::move(s));
    engine::Services::Get().SetAnalytics(std::make_unique<RecordingAnalytics>(&analyticsInits));
  }
  void TearDown() override { engine::Services::Get().Reset(); }

  engine::LocalSocialClient* social = nullptr;
  int analyticsInits = 0;
};

}  // namespace

TEST_F(SdkTest, FirstStartInitialisesBothClientsAndReportsActivationWhenDone) {
  engine::Scene scene;
  scene.CreateObject("SDK")->AddComponent<SDK>();
  engine::HeadlessRunner run(scene);
  run.Frame();
  EXPECT_EQ(analyticsInits, 1);
  EXPECT_EQ(social->InitCalls(), 1);
  EXPECT_EQ(social->Activations(), 0);  // completion comes at the next frame
  run.Frame();
  EXPECT_TRUE(social->IsInitialized());
  EXPECT_EQ(social->Activations(), 1);
  run.Frames(5);
  EXPECT_EQ(social->Activations(), 1);
}

TEST_F(SdkTest, SecondSceneInTheSameProcessReportsActivationAtOnce) {
  {
    // The inner scope destroys the first scene before the second exists, while the clients live on
    // in the services.
    engine::Scene first;
    first.CreateObject("SDK")->AddComponent<SDK>();
    engine::HeadlessRunner(first).Frames(2);
  }
  engine::Scene second;
  second.CreateObject("SDK")->AddComponent<SDK>();
  // One frame is enough here, where a first start needs two, because the social client is already
  // initialised.
  engine::HeadlessRunner(second).Frame();
  EXPECT_EQ(social->InitCalls(), 1);
  EXPECT_EQ(social->Activations(), 2);
  EXPECT_EQ(analyticsInits, 2);

  // The visibility callback of the first initialisation pauses the scene that runs now.
  social->SetGameShown(false);
  EXPECT_EQ(second.time.timeScale, 0.f);
  social->SetGameShown(true);
  EXPECT_EQ(second.time.timeScale, 1.f);
}

TEST_F(SdkTest, FailedInitialisationIsOnlyLogged) {
  engine::LogCapture log;
  social->failInitialization = true;
  engine::Scene scene;
  scene.CreateObject("SDK")->AddComponent<SDK>();
  engine::HeadlessRunner(scene).Frames(3);
  EXPECT_EQ(social->Activations(), 0);
  EXPECT_TRUE(log.Contains("Failed to Initialize the social-network client"));
  EXPECT_EQ(social->InitCalls(), 1);  // no retry
}

TEST_F(SdkTest, HiddenGamePausesFrameTimeAndShownResumesIt) {
  engine::Scene scene;
  scene.CreateObject("SDK")->AddComponent<SDK>();
  auto* ticker = scene.CreateObject("Ticker")->AddComponent<Ticker>();
  // The frame step equals the 0.05 s wait in Ticker, so four frames are enough for some ticks.
  engine::HeadlessRunner run(scene, 0.05f);
  run.Frames(4);
  const int before = ticker->ticks;
  EXPECT_GT(before, 0);
  engine::OnWindowFocusChanged(false);
  // Ten frames are 0.5 s of unpaused time, enough to show ticks if the pause did not hold.
  run.Frames(10);
  EXPECT_EQ(ticker->ticks, before);
  engine::OnWindowFocusChanged(true);
  run.Frames(4);
  EXPECT_GT(ticker->ticks, before);
}
