#pragma once
// Animator: named trigger, bool, integer and float parameters of an animated object, and the
// state machine that reads them. States are built in code (usually in the object's template):
// each has a duration, loops or holds its last pose, tweens transform and UI properties,
// switches objects on or off and fires animation events at set times. Transitions leave a
// state when their parameter conditions hold (and, optionally, once an exit time is reached);
// a trigger is consumed by the transition it fires. The AnimatorSystem advances every
// animator once per frame on scaled time, so a time scale of 0 holds them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/geometry/mesh.h"

namespace engine {

class GameObject;

enum class Ease { Linear, In, Out, InOut };
float ApplyEase(Ease ease, float u);

struct AnimatorCondition {
  enum class Kind { Trigger, True, False, IntEquals, IntNotEquals, IntGreater, IntLess, FloatGreater, FloatLess };
  Kind kind = Kind::Trigger;
  std::string parameter;
  float threshold = 0.f;
};

class AnimatorTransition {
 public:
  explicit AnimatorTransition(std::string destination) : destination_(std::move(destination)) {}

  AnimatorTransition& Trigger(const std::string& name) { return Add(AnimatorCondition::Kind::Trigger, name, 0.f); }
  AnimatorTransition& If(const std::string& boolName) { return Add(AnimatorCondition::Kind::True, boolName, 0.f); }
  AnimatorTransition& IfNot(const std::string& boolName) { return Add(AnimatorCondition::Kind::False, boolName, 0.f); }
  AnimatorTransition& IntEquals(const std::string& n, int v) {
    return Add(AnimatorCondition::Kind::IntEquals, n, float(v));
  }
  AnimatorTransition& IntNotEquals(const std::string& n, int v) {
    return Add(AnimatorCondition::Kind::IntNotEquals, n, float(v));
  }
  AnimatorTransition& IntGreater(const std::string& n, int v) {
    return Add(AnimatorCondition::Kind::IntGreater, n, float(v));
  }
  AnimatorTransition& IntLess(const std::string& n, int v) {
    return Add(AnimatorCondition::Kind::IntLess, n, float(v));
  }
  AnimatorTransition& FloatGreater(const std::string& n, float v) {
    return Add(AnimatorCondition::Kind::FloatGreater, n, v);
  }
  AnimatorTransition& FloatLess(const std::string& n, float v) { return Add(AnimatorCondition::Kind::FloatLess, n, v); }
  // Also waits until the source state's normalised time (loops counted) reaches `normalized`.
  AnimatorTransition& ExitTime(float normalized) {
    hasExitTime_ = true;
    exitTime_ = normalized;
    return *this;
  }
  // Any-state transitions skip their own destination unless this is set.
  AnimatorTransition& CanTransitionToSelf(bool v = true) {
    toSelf_ = v;
    return *this;
  }

  const std::string& Destination() const { return destination_; }
  const std::vector<AnimatorCondition>& Conditions() const { return conditions_; }
  bool HasExitTime() const { return hasExitTime_; }
  float ExitTimeValue() const { return exitTime_; }
  bool ToSelf() const { return toSelf_; }

 private:
  AnimatorTransition& Add(AnimatorCondition::Kind k, const std::string& name, float threshold) {
    conditions_.push_back({k, name, threshold});
    return *this;
  }
  std::string destination_;
  std::vector<AnimatorCondition> conditions_;
  bool hasExitTime_ = false;
  float exitTime_ = 1.f;
  bool toSelf_ = false;
};

class AnimatorState {
 public:
  AnimatorState(std::string name, float seconds, bool loops)
      : duration(seconds > 0.f ? seconds : 0.f), loop(loops), name_(std::move(name)) {}

  const std::string& Name() const { return name_; }
  float duration;  // seconds
  bool loop;       // false: holds the last pose at the end

  // Tweens between `from` and `to` over [start, end] seconds of the state (end < 0: the
  // state's end). Before `start` the target shows `from`, after `end` it shows `to`.
  AnimatorState& Move(GameObject* target, Vec3 from, Vec3 to, float start = 0.f, float end = -1.f,
                      Ease ease = Ease::Linear);
  AnimatorState& Rotate(GameObject* target, Vec3 fromEuler, Vec3 toEuler, float start = 0.f, float end = -1.f,
                        Ease ease = Ease::Linear);
  AnimatorState& Scale(GameObject* target, Vec3 from, Vec3 to, float start = 0.f, float end = -1.f,
                       Ease ease = Ease::Linear);
  // Anchored position of the target's RectTransform, canvas units.
  AnimatorState& MoveRect(GameObject* target, Vec2 from, Vec2 to, float start = 0.f, float end = -1.f,
                          Ease ease = Ease::Linear);
  // Alpha of the target's CanvasGroup, or of every Graphic on it when it has no group.
  AnimatorState& Alpha(GameObject* target, float from, float to, float start = 0.f, float end = -1.f,
                       Ease ease = Ease::Linear);
  // Colour of every Graphic on the target.
  AnimatorState& Tint(GameObject* target, Color from, Color to, float start = 0.f, float end = -1.f,
                      Ease ease = Ease::Linear);
  // Any property: `apply` gets the eased fraction in [0, 1].
  AnimatorState& Custom(std::function<void(float)> apply, float start = 0.f, float end = -1.f,
                        Ease ease = Ease::Linear);
  // Sets the target's active flag when the state reaches `at` seconds (0: on entry).
  AnimatorState& Active(GameObject* target, bool active, float at = 0.f);
  // Animation event: calls `handler` each time the state reaches `at` seconds (every loop).
  AnimatorState& AddEvent(float at, std::function<void()> handler);
  // Animation event by name: calls the operation of that name (RegisterOperation) on every
  // component of the animator's object that has it; an error line if none has.
  AnimatorState& AddEvent(float at, const std::string& operation);

  AnimatorTransition& AddTransition(const std::string& destination);
  std::vector<AnimatorTransition>& Transitions() { return transitions_; }

 private:
  friend class Animator;
  struct Track {
    float start = 0.f, end = -1.f;
    Ease ease = Ease::Linear;
    std::function<void(float)> apply;
  };
  struct TimedEvent {
    float at = 0.f;
    std::function<void()> handler;  // empty when `operation` names the receiver
    std::string operation;
  };
  void Sample(float t) const;

  std::string name_;
  std::vector<Track> tracks_;
  std::vector<TimedEvent> events_;
  std::vector<AnimatorTransition> transitions_;
};

class Animator : public Component {
 public:
  void SetTrigger(const std::string& name) { triggers_[name] = true; }
  void ResetTrigger(const std::string& name) { triggers_[name] = false; }
  bool IsTriggerSet(const std::string& name) const {
    auto it = triggers_.find(name);
    return it != triggers_.end() && it->second;
  }
  // Reads and clears a trigger (a transition that fires consumes it).
  bool ConsumeTrigger(const std::string& name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    return true;
  }

  void SetBool(const std::string& name, bool v) { bools_[name] = v; }
  bool GetBool(const std::string& name) const { return Read(bools_, name, false); }
  void SetInteger(const std::string& name, int v) { ints_[name] = v; }
  int GetInteger(const std::string& name) const { return Read(ints_, name, 0); }
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  float GetFloat(const std::string& name) const { return Read(floats_, name, 0.f); }

  // State machine. The first state added is the default, entered at the first advance.
  AnimatorState& AddState(const std::string& name, float duration, bool loop = false);
  void SetDefaultState(const std::string& name) { default_ = name; }
  // Transitions checked from every state, before the current state's own.
  AnimatorTransition& AddAnyStateTransition(const std::string& destination);
  AnimatorState* FindState(const std::string& name) const;
  // The state of that name; throws std::invalid_argument if there is none.
  AnimatorState& State(const std::string& name);

  // Enters the state at once (time 0: its first pose, its events at 0). False and an error
  // line for an unknown name.
  bool Play(const std::string& name);
  // Current state's name ("" before the first advance).
  std::string CurrentStateName() const { return current_ ? current_->Name() : std::string(); }
  bool IsInState(const std::string& name) const { return current_ && current_->Name() == name; }
  float StateTime() const { return time_; }
  // Time in the state divided by its duration, loops counted (1.5: half way through the second loop).
  float NormalizedTime() const;

  float speed = 1.f;
  bool unscaledTime = false;  // runs on real time (menus that play while the game is paused)

  // Moves the state machine on by dt seconds: first the current state plays on (tweens,
  // events), then at most one transition fires. A dt of 0 changes nothing except the first
  // entry of the default state. Called by the AnimatorSystem.
  void Advance(float dt);

 private:
  template <class M, class V>
  static V Read(const M& m, const std::string& name, V fallback) {
    auto it = m.find(name);
    return it == m.end() ? fallback : it->second;
  }
  bool Holds(const AnimatorCondition& c) const;
  bool Ready(const AnimatorTransition& t) const;
  void Enter(AnimatorState* state);
  // Fires the current state's events with times in [from, to] (from excluded unless includeFrom).
  void FireEvents(float from, float to, bool includeFrom);
  void CallOperation(const std::string& operation);
  bool TryTransitions();
  void Validate();

  std::map<std::string, bool> triggers_;
  std::map<std::string, bool> bools_;
  std::map<std::string, int> ints_;
  std::map<std::string, float> floats_;

  std::vector<std::unique_ptr<AnimatorState>> states_;
  std::vector<AnimatorTransition> anyState_;
  std::string default_;
  AnimatorState* current_ = nullptr;
  float time_ = 0.f;
  int loops_ = 0;
  long entries_ = 0;  // counts state entries, so an event handler that changes state stops the old state's events
  bool validated_ = false;
};

// Advances every active, enabled animator once per frame, after LateUpdate.
class AnimatorSystem : public SceneSystem {
 public:
  void OnAnimate(Scene& scene, float dt) override;

 private:
  // The scene's animators in hook order, found again only when its components change.
  std::vector<Animator*> animators_;
  long orderVersion_ = -1;
};

}  // namespace engine
