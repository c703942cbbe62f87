/*
 * Builds small state machines in code, runs them frame by frame without a window, and checks the
 * current state, the tweened values and the moments at which events fire. A test adds states and
 * transitions, sets parameters, runs frames and then reads the result. The first frame only enters
 * the first state added, at time 0, so n frames from the start give (n - 1) * 0.1 s of play.
 * Parameters are looked at when a frame runs, while a direct Play switches at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/game_object.h"
#include "engine/core/headless.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"

using namespace engine;

namespace {

// Frame time 0.1 s keeps the arithmetic of the timings exact enough to reason about.
struct AnimScene {
  // The runner is built from the scene, so the scene has to be declared before it.
  Scene scene;
  HeadlessRunner runner{scene, 0.1f};
  GameObject* object = nullptr;
  Animator* anim = nullptr;
  AnimScene() {
    scene.AddSystem(std::make_unique<AnimatorSystem>());
    object = scene.CreateObject("menu");
    anim = object->AddComponent<Animator>();
  }
};

}  // namespace

// Follows one trigger from being set, through the state change it causes, to the event and the
// last pose of the state it leads to.
TEST(Animator, TriggerLeadsToStateWhoseEventFiresOnceAtItsTime) {
  AnimScene s;
  int fired = 0;
  double firedAt = -1.0;
  s.anim->AddState("Idle", 1.f, true);
  s.anim->AddState("Game", 1.f).Move(s.object, {0.f, 0.f, 0.f}, {10.f, 0.f, 0.f}).AddEvent(0.45f, [&] {
    ++fired;
    firedAt = s.anim->StateTime();
  });
  s.anim->State("Idle").AddTransition("Game").Trigger("Game");

  s.runner.Frames(3);
  EXPECT_TRUE(s.anim->IsInState("Idle"));
  s.anim->SetTrigger("Game");
  s.runner.Frame();
  EXPECT_TRUE(s.anim->IsInState("Game"));
  EXPECT_FALSE(s.anim->IsTriggerSet("Game")) << "the transition consumes its trigger";
  // The frame that takes the transition does not also advance the new state, so its time is still
  // 0 here. Four more frames give 0.4 s and x = 0.4 * 10 = 4.
  EXPECT_FLOAT_EQ(s.object->transform().LocalPosition().x, 0.f) << "entered at its first pose";

  s.runner.Frames(4);  // 0.4 s into the state
  EXPECT_EQ(fired, 0);
  EXPECT_NEAR(s.object->transform().LocalPosition().x, 4.f, 1e-4f);
  s.runner.Frame();  // 0.5 s: passes 0.45
  EXPECT_EQ(fired, 1);
  // An event runs in the first frame that reaches or passes its time, and StateTime then gives the
  // frame's time: 0.5, not 0.45.
  EXPECT_NEAR(firedAt, 0.5, 1e-5);
  s.runner.Frames(20);  // a non-looping state holds its last pose and does not fire again
  EXPECT_EQ(fired, 1);
  EXPECT_FLOAT_EQ(s.object->transform().LocalPosition().x, 10.f);
  EXPECT_FLOAT_EQ(s.anim->NormalizedTime(), 1.f);
}

TEST(Animator, TimeScaleZeroHoldsTweensEventsAndExitTimes) {
  AnimScene s;
  int fired = 0;
  s.anim->AddState("Show", 1.f).Scale(s.object, Vec3{0.f}, Vec3{1.f}).AddEvent(0.5f, [&] { ++fired; });
  // The target is only a name at this point; the state "Done" is added on the next line.
  s.anim->State("Show").AddTransition("Done").ExitTime(1.f);
  s.anim->AddState("Done", 1.f);

  s.runner.Frames(4);  // entry frame, then 0.3 s
  const float held = s.object->transform().LocalScale().x;
  EXPECT_NEAR(held, 0.3f, 1e-4f);
  s.scene.time.timeScale = 0.f;
  s.runner.Frames(50);
  EXPECT_FLOAT_EQ(s.object->transform().LocalScale().x, held);
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(s.anim->IsInState("Show"));

  // An animator on real time keeps playing while the game is paused.
  s.anim->unscaledTime = true;
  // Play resumes from the held 0.3 s. Eight frames bring it to about 1.1 s, past the event at 0.5
  // and the exit at 1.
  s.runner.Frames(8);
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(s.anim->IsInState("Done"));
}

// The two transitions test the same bool in opposite ways, so for either value just one of them
// can apply and the machine settles instead of flipping every frame.
TEST(Animator, BoolSwitchesBetweenTwoStatesAndBack) {
  AnimScene s;
  auto* image = s.object->AddComponent<Image>();
  GameObject* badge = s.scene.CreateObject("badge", &s.object->transform());
  s.anim->AddState("Off", 0.5f).Alpha(s.object, 1.f, 0.f).Active(badge, false, 0.2f);
  s.anim->AddState("On", 0.5f).Alpha(s.object, 0.f, 1.f).Active(badge, true);
  s.anim->State("Off").AddTransition("On").If("isActive");
  s.anim->State("On").AddTransition("Off").IfNot("isActive");

  // The entry frame and one more make 0.1 s, still short of the 0.2 s at which the badge is
  // switched off.
  s.runner.Frames(2);
  EXPECT_TRUE(badge->ActiveSelf()) << "switched off only at 0.2 s";
  // Now 0.9 s into a state of 0.5 s, so the fade has ended and its last alpha is held.
  s.runner.Frames(8);
  EXPECT_TRUE(s.anim->IsInState("Off"));
  EXPECT_FALSE(badge->ActiveSelf());
  EXPECT_FLOAT_EQ(image->color.a, 0.f);
  s.anim->SetBool("isActive", true);
  s.runner.Frames(10);
  EXPECT_TRUE(s.anim->IsInState("On")) << "a held bool does not re-enter or bounce";
  EXPECT_TRUE(badge->ActiveSelf());
  EXPECT_FLOAT_EQ(image->color.a, 1.f);
  s.anim->SetBool("isActive", false);
  s.runner.Frame();
  EXPECT_TRUE(s.anim->IsInState("Off"));
  s.runner.Frames(10);
  EXPECT_FLOAT_EQ(image->color.a, 0.f);
}

// Walks through Idle, Lane, Fast and Failure, blocking a step first where a condition is not yet
// met.
TEST(Animator, ConditionsOnIntegersFloatsAndAnyState) {
  AnimScene s;
  s.anim->AddState("Idle", 1.f, true);
  s.anim->AddState("Lane", 1.f);
  s.anim->AddState("Fast", 1.f);
  s.anim->AddState("Failure", 1.f);
  s.anim->State("Idle").AddTransition("Lane").IntEquals("PosId", 2);
  // Conditions chained on one transition must all hold. PosId 2 already passes the integer test,
  // so the speed alone keeps the machine in Lane.
  s.anim->State("Lane").AddTransition("Fast").FloatGreater("speed", 1.5f).IntGreater("PosId", 1);
  // Fast has no transitions of its own, so reaching Failure from it proves that this one applies
  // without being attached to the state.
  s.anim->AddAnyStateTransition("Failure").Trigger("Failure");

  s.anim->SetInteger("PosId", 1);
  s.runner.Frames(2);
  EXPECT_TRUE(s.anim->IsInState("Idle"));
  s.anim->SetInteger("PosId", 2);
  s.runner.Frame();
  EXPECT_TRUE(s.anim->IsInState("Lane"));
  s.anim->SetFloat("speed", 1.5f);  // not greater
  s.runner.Frame();
  EXPECT_TRUE(s.anim->IsInState("Lane"));
  s.anim->SetFloat("speed", 2.f);
  s.runner.Frame();
  EXPECT_TRUE(s.anim->IsInState("Fast"));
  s.anim->SetTrigger("Failure");
  s.runner.Frame();
  EXPECT_TRUE(s.anim->IsInState("Failure"));
  s.runner.Frames(3);  // no trigger left: stays, does not restart itself
  // Three frames add up to 0.3 s. Had the state entered itself again, its time would have gone
  // back to 0 and missed this bound.
  EXPECT_GT(s.anim->StateTime(), 0.25f);

  // A trigger no transition uses stays set until one does.
  s.anim->SetTrigger("Unused");
  s.runner.Frames(2);
  EXPECT_TRUE(s.anim->IsTriggerSet("Unused"));
}

// A callback given as a function runs directly, while one given as a string is looked up among the
// operations registered by components on the animator's object.
TEST(Animator, LoopingStateFiresItsEventsEveryLoopAndNamedEventsReachComponents) {
  AnimScene s;
  struct Relay : Component {
    int calls = 0;
    void Awake() override {
      RegisterOperation("Event1", [this] { ++calls; });
    }
  };
  auto* relay = s.object->AddComponent<Relay>();
  std::vector<int> loopsSeen;
  s.anim->AddState("Pulse", 0.3f, true)
      .AddEvent(0.f, [&] { loopsSeen.push_back(int(s.anim->NormalizedTime())); })
      .AddEvent(0.15f, "Event1");
  s.runner.Frames(11);  // enters at frame 1, then 1 s: three wraps
  // The event at 0 fires on entry and after the wraps at 0.3, 0.6 and 0.9 s, and the whole part of
  // NormalizedTime is the loop number.
  EXPECT_EQ(loopsSeen, (std::vector<int>{0, 1, 2, 3}));
  // Reached at 0.15, 0.45 and 0.75 s; the next would be at 1.05 s, after the run ends.
  EXPECT_EQ(relay->calls, 3);

  LogCapture capture;
  s.anim->AddState("Broken", 1.f).AddEvent(0.f, "NoSuchOperation");
  // Play succeeds and fires the event at time 0 within the call, so the unknown name is logged
  // without running a frame.
  EXPECT_TRUE(s.anim->Play("Broken"));
  EXPECT_TRUE(capture.Contains("NoSuchOperation"));
}

// A duplicate state name throws at definition, while an unknown target of a transition or of Play
// is logged and leaves the current state alone.
TEST(Animator, BadDefinitionsGiveClearErrorsAndKeepRunning) {
  AnimScene s;
  LogCapture capture;
  s.anim->AddState("A", 1.f);
  EXPECT_THROW(s.anim->AddState("A", 2.f), std::invalid_argument);
  s.anim->State("A").AddTransition("Missing").Trigger("Go");
  s.anim->SetTrigger("Go");
  s.runner.Frames(2);
  EXPECT_TRUE(s.anim->IsInState("A"));
  EXPECT_TRUE(capture.Contains("Missing"));
  EXPECT_FALSE(s.anim->Play("Nowhere"));
  EXPECT_TRUE(capture.Contains("Nowhere"));
  EXPECT_TRUE(s.anim->IsInState("A"));
}

// The handler at 0.2 s plays B from inside A's own event. Without the switch, the next frame would
// reach 0.3 s and fire "a2"; instead B's event at 0 is the only one to follow.
TEST(Animator, EventHandlerThatChangesStateStopsTheOldStatesEvents) {
  AnimScene s;
  std::vector<std::string> calls;
  s.anim->AddState("A", 1.f)
      .AddEvent(0.2f,
                [&] {
                  calls.push_back("a1");
                  s.anim->Play("B");
                })
      .AddEvent(0.25f, [&] { calls.push_back("a2"); });
  s.anim->AddState("B", 1.f).AddEvent(0.f, [&] { calls.push_back("b0"); });
  s.runner.Frames(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b0"}));
  EXPECT_TRUE(s.anim->IsInState("B"));
}
