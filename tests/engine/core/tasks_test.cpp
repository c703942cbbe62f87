/*
 * Checks when frame tasks run, wait and end. Waiter notes the frame number at each point its tasks
 * reach, so the length of frames tells how often a task has run. A HeadlessRunner supplies the
 * frames.
 */
#include <gtest/gtest.h>

#include "engine/core/headless.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

class Waiter : public Component {
 public:
  std::vector<long> frames;
  bool finished = false;
  FrameTask WaitSeconds(float s) {
    frames.push_back(time().frameCount);
    co_await Seconds(s);
    frames.push_back(time().frameCount);
    finished = true;
  }
  FrameTask Forever() {
    while (true) {
      frames.push_back(time().frameCount);
      co_await NextFrame();
    }
  }
};

}  // namespace

TEST(FrameTasks, FirstStepRunsAtOnceAndSecondsWaitInScaledTime) {
  Scene scene;
  auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
  w->StartTask(w->WaitSeconds(0.25f));
  ASSERT_EQ(w->frames.size(), 1u);
  // The task was started before any frame had run, hence frame 0.
  EXPECT_EQ(w->frames[0], 0);
  HeadlessRunner run(scene, 0.1f);
  run.Frames(2);
  EXPECT_FALSE(w->finished);
  run.Frame();  // 0.3 s >= 0.25 s
  EXPECT_TRUE(w->finished);
  EXPECT_EQ(w->frames[1], 3);
}

TEST(FrameTasks, TimeScaleZeroHoldsThem) {
  Scene scene;
  auto* w = scene.CreateObject("w")->AddComponent<Waiter>();
  w->StartTask(w->WaitSeconds(0.05f));
  scene.time.timeScale = 0.f;
  HeadlessRunner run(scene, 0.1f);
  // These frames add up to 2 s unscaled, far beyond the 0.05 s wait, so a wait in real time would
  // have ended.
  run.Frames(20);
  EXPECT_FALSE(w->finished);
  scene.time.timeScale = 1.f;
  run.Frame();
  EXPECT_TRUE(w->finished);
}

TEST(FrameTasks, EndWithTheirComponentAndWhenStopped) {
  Scene scene;
  auto* obj = scene.CreateObject("w");
  auto* w = obj->AddComponent<Waiter>();
  w->StartTask(w->Forever());
  HeadlessRunner run(scene, 0.1f);
  run.Frames(3);
  // One entry comes from the start and three from the frames.
  EXPECT_EQ(w->frames.size(), 4u);
  EXPECT_EQ(scene.RunningTaskCount(), 1u);
  scene.Destroy(obj);
  // Destruction is deferred while playing, so frames must pass before the count is read. w must
  // not be used after this.
  run.Frames(3);
  EXPECT_EQ(scene.RunningTaskCount(), 0u);

  auto* w2 = scene.CreateObject("w2")->AddComponent<Waiter>();
  TaskHandle h = w2->StartTask(w2->Forever());
  run.Frame();
  w2->StopTask(h);
  run.Frames(3);
  // One entry from the start and one from the frame before the stop; the three later frames add
  // none.
  EXPECT_EQ(w2->frames.size(), 2u);
}
