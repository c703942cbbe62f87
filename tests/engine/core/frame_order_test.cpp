/*
 * Checks the order in which a frame runs component hooks, physics steps, tasks and delayed calls,
 * and how events treat handlers that come and go. Tests build a Scene, attach small probe
 * components and advance it with scene.Step or a HeadlessRunner, then compare what the probes
 * noted. Recorder writes hook names into g_log, which outlives a single test, so the tests that
 * use it clear it first. FlagClearingSystem and Runner share one bool to show that a physics step
 * comes before task resumption within a frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/event.h"
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

using namespace engine;

namespace {

std::vector<std::string> g_log;

class Recorder : public Component {
 public:
  explicit Recorder(std::string n, int order = 0) : name_(std::move(n)), order_(order) {}
  int ExecutionOrder() const override { return order_; }
  void Awake() override { g_log.push_back(name_ + ".Awake"); }
  void Start() override { g_log.push_back(name_ + ".Start"); }
  void FixedUpdate() override { g_log.push_back(name_ + ".Fixed"); }
  void Update() override { g_log.push_back(name_ + ".Update"); }
  void OnDestroy() override { g_log.push_back(name_ + ".Destroy"); }

 private:
  std::string name_;
  int order_;
};

// Stands in for a contact handler: a physics-step system that clears a flag.
struct FlagClearingSystem : SceneSystem {
  bool* flag = nullptr;
  int stepsToWait = 0;
  void OnFixedStep(Scene&, float) override {
    // The count is compared before it is lowered: starting from 2, the steps see 2, 1 and 0, so
    // the third one clears the flag. flag must point at a live bool by then.
    if (stepsToWait-- == 0) *flag = false;
  }
};

class Runner : public Component {
 public:
  bool running = true;
  int stepsSeen = 0;
  long frameStopped = -1;
  FrameTask Run() {
    while (running) {
      ++stepsSeen;
      co_await NextFrame();
    }
    frameStopped = time().frameCount;
  }
};

}  // namespace

TEST(FrameOrder, AwakeThenStartBeforeUpdateAndExecutionOrderAcrossClasses) {
  g_log.clear();
  Scene scene;
  auto* a = scene.CreateObject("a");
  a->AddComponent<Recorder>("late", 10);
  auto* b = scene.CreateObject("b");
  b->AddComponent<Recorder>("early", -10);
  scene.time.fixedDeltaTime = 1.f;  // no physics step in a short frame
  scene.Step(0.1f);
  // Awake follows creation order, while Start and Update go by ascending ExecutionOrder, so -10
  // comes before 10 although it was created second.
  const std::vector<std::string> expected{"late.Awake", "early.Awake",  "early.Start",
                                          "late.Start", "early.Update", "late.Update"};
  EXPECT_EQ(g_log, expected);
}

TEST(FrameOrder, FixedStepsRunWhileTimeIsOwed) {
  g_log.clear();
  Scene scene;
  scene.CreateObject("a")->AddComponent<Recorder>("r");
  HeadlessRunner run(scene, 0.05f);
  run.Frame();  // 0.05 s owes two steps of 0.02
  const long fixed = std::count(g_log.begin(), g_log.end(), std::string("r.Fixed"));
  EXPECT_EQ(fixed, 2);
  // The first frame leaves 0.01 s unspent; with 0.05 s more that makes 0.06 s, three further
  // steps. Dropping the remainder would give 4 in all.
  run.Frame();  // 0.1 s in all: five steps
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), std::string("r.Fixed")), 5);
}

TEST(FrameOrder, FlagClearedInPhysicsStepIsSeenByTaskAtItsNextStep) {
  Scene scene;
  auto* runner = scene.CreateObject("runner")->AddComponent<Runner>();
  auto sys = std::make_unique<FlagClearingSystem>();
  // The fields are set before the move below, which leaves sys empty.
  sys->flag = &runner->running;
  sys->stepsToWait = 2;  // cleared during the third physics step
  scene.AddSystem(std::move(sys));
  runner->StartTask(runner->Run());
  EXPECT_EQ(runner->stepsSeen, 1);  // started at once
  HeadlessRunner run(scene, 0.02f);
  run.Frame();  // step 1 (frame 1): running
  run.Frame();  // step 2
  EXPECT_EQ(runner->stepsSeen, 3);
  run.Frame();  // step 3 clears the flag before the task resumes in the same frame
  EXPECT_EQ(runner->stepsSeen, 3);
  // The loop reads the flag before it counts, so the resumed task leaves with stepsSeen still 3
  // and notes frame 3.
  EXPECT_EQ(runner->frameStopped, 3);
  EXPECT_EQ(scene.RunningTaskCount(), 0u);
}

TEST(Destruction, DeferredWhilePlayingImmediateOtherwise) {
  g_log.clear();
  Scene scene;
  auto* parent = scene.CreateObject("parent");
  parent->AddComponent<Recorder>("p");
  auto* child = scene.CreateObject("child", &parent->transform());
  child->AddComponent<Recorder>("c");
  scene.Step(0.01f);
  Ref<GameObject> ref(child);
  // Destroying the parent takes the child with it, which is why the checks below look at the
  // child.
  scene.Destroy(parent);
  EXPECT_TRUE(ref);                   // still there until the end of the frame
  EXPECT_TRUE(child->IsDestroyed());  // but already marked
  // Both objects had their one Update in the first step; this step completes the removal.
  scene.Step(0.01f);
  EXPECT_FALSE(ref);
  EXPECT_EQ(scene.Objects().size(), 0u);
  EXPECT_NE(std::find(g_log.begin(), g_log.end(), "c.Destroy"), g_log.end());
  // Destroyed objects get no more hooks in the frame they were destroyed in.
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), std::string("p.Update")), 1);

  scene.playing = false;
  auto* other = scene.CreateObject("other");
  Ref<GameObject> otherRef(other);
  // With playing off, the object is gone when the call returns, with no step needed.
  scene.Destroy(other);
  EXPECT_FALSE(otherRef);
}

TEST(DelayedCall, CallsOperationByNameAfterScaledDelay) {
  Scene scene;
  struct Caller : Component {
    int calls = 0;
    void Awake() override {
      RegisterOperation("Ping", [this] { ++calls; });
    }
  };
  auto* c = scene.CreateObject("c")->AddComponent<Caller>();
  // Ping is registered in Awake, so creation is flushed before the call is scheduled.
  scene.FlushCreation();
  c->Invoke("Ping", 0.5f);
  HeadlessRunner run(scene, 0.1f);
  // Four frames reach 0.4 s and six reach 0.6 s. Nothing is checked at 0.5 s itself, where float
  // rounding could tip the result either way.
  run.Frames(4);
  EXPECT_EQ(c->calls, 0);
  run.Frames(2);
  EXPECT_EQ(c->calls, 1);
  run.Frames(10);
  EXPECT_EQ(c->calls, 1);

  LogCapture log;
  c->Invoke("Missing", 0.f);
  run.Frame();
  EXPECT_TRUE(log.Contains("no operation named \"Missing\""));
}

TEST(Events, HandlersRunInOrderWithArguments) {
  Event<int, const std::string&> ev;
  std::vector<std::string> seen;
  ev.Add([&](int n, const std::string& s) { seen.push_back("a" + std::to_string(n) + s); });
  ev.Add([&](int n, const std::string& s) { seen.push_back("b" + std::to_string(n) + s); });
  ev.Invoke(7, "x");
  EXPECT_EQ(seen, (std::vector<std::string>{"a7x", "b7x"}));
}

TEST(Events, RemovedHandlersAreNotCalledNotEvenLaterInTheSameFiring) {
  Event<> ev;
  std::vector<std::string> seen;
  // Captured by reference, because the id is not known until the second handler has been added. It
  // must be set before the first Invoke.
  HandlerId second = 0;
  const HandlerId first = ev.Add([&] {
    seen.push_back("first");
    ev.Remove(second);                         // removes the handler after it, mid-firing
    ev.Add([&] { seen.push_back("added"); });  // waits for the next firing
  });
  second = ev.Add([&] { seen.push_back("second"); });
  ev.Invoke();
  EXPECT_EQ(seen, (std::vector<std::string>{"first"}));
  EXPECT_TRUE(ev.Remove(first));
  EXPECT_FALSE(ev.Remove(first)) << "an id names one handler once";
  EXPECT_FALSE(ev.Remove(0));
  seen.clear();
  // Both original handlers are gone by now, so the one added during the first firing runs alone.
  ev.Invoke();
  EXPECT_EQ(seen, (std::vector<std::string>{"added"}));
}

TEST(Events, HandlersOfADestroyedTargetAreSkippedAndDropped) {
  struct Counter : Component {
    int calls = 0;
  };
  Scene scene;
  GameObject* kept = scene.CreateObject("kept");
  GameObject* gone = scene.CreateObject("gone");
  Counter* a = kept->AddComponent<Counter>();
  Counter* b = gone->AddComponent<Counter>();
  Event<int> ev;
  ev.AddFor(a, [](Counter& c, int n) { c.calls += n; });
  ev.AddFor(b, [](Counter& c, int n) { c.calls += n; });
  ev.Invoke(2);
  EXPECT_EQ(a->calls, 2);
  EXPECT_EQ(b->calls, 2);
  scene.DestroyImmediate(gone);
  // The count drops on destruction, before another firing. b dangles from here on, so only a is
  // read.
  EXPECT_EQ(ev.Count(), 1u);
  ev.Invoke(3);  // would write into freed memory if it were called
  EXPECT_EQ(a->calls, 5);
}
