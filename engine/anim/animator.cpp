/*
 * Runs a state machine of timed property tracks and events. The system advances the active
 * animators each frame; a step moves the current state's clock, fires the events it passed,
 * samples the tracks, then takes at most one transition. Entering a state resets the clock and
 * raises an entry counter. Event handlers may change state or destroy the object, so the code
 * compares that counter after firing events and stops if the state it was working on has been
 * left.
 */
#include "engine/anim/animator.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

float ApplyEase(Ease ease, float u) {
  // Clamping lets a track be sampled before its start or after its end, where it holds its first
  // or last value. At u = 0.25, Out gives 0.4375 and InOut about 0.156.
  u = Clamp01(u);
  switch (ease) {
    case Ease::Linear: return u;
    case Ease::In: return u * u;
    case Ease::Out: return 1.f - (1.f - u) * (1.f - u);
    case Ease::InOut: return u * u * (3.f - 2.f * u);
  }
  return u;
}

namespace {

Color LerpColor(const Color& a, const Color& b, float u) {
  return {a.r + (b.r - a.r) * u, a.g + (b.g - a.g) * u, a.b + (b.b - a.b) * u, a.a + (b.a - a.a) * u};
}

}  // namespace

// ---- states ----

AnimatorState& AnimatorState::Custom(std::function<void(float)> apply, float start, float end, Ease ease) {
  tracks_.push_back({start, end, ease, std::move(apply)});
  return *this;
}

AnimatorState& AnimatorState::Move(GameObject* target, Vec3 from, Vec3 to, float start, float end, Ease ease) {
  // The track can outlast its target, so it holds a Ref that is tested at each sample rather than
  // a raw pointer.
  Ref<GameObject> ref(target);
  return Custom(
      [ref, from, to](float u) {
        if (ref) ref->transform().SetLocalPosition(from + (to - from) * u);
      },
      start, end, ease);
}

AnimatorState& AnimatorState::Rotate(GameObject* target, Vec3 fromEuler, Vec3 toEuler, float start, float end,
                                     Ease ease) {
  Ref<GameObject> ref(target);
  return Custom(
      [ref, fromEuler, toEuler](float u) {
        // Angles are blended one by one, so going from 0 to 360 makes a full turn, which a
        // shortest-path rotation blend would not.
        if (ref) ref->transform().SetLocalEulerAngles(fromEuler + (toEuler - fromEuler) * u);
      },
      start, end, ease);
}

AnimatorState& AnimatorState::Scale(GameObject* target, Vec3 from, Vec3 to, float start, float end, Ease ease) {
  Ref<GameObject> ref(target);
  return Custom(
      [ref, from, to](float u) {
        if (ref) ref->transform().SetLocalScale(from + (to - from) * u);
      },
      start, end, ease);
}

AnimatorState& AnimatorState::MoveRect(GameObject* target, Vec2 from, Vec2 to, float start, float end, Ease ease) {
  Ref<GameObject> ref(target);
  return Custom(
      [ref, from, to](float u) {
        if (!ref) return;
        if (auto* r = ref->GetComponent<RectTransform>()) r->anchoredPosition = from + (to - from) * u;
      },
      start, end, ease);
}

AnimatorState& AnimatorState::Alpha(GameObject* target, float from, float to, float start, float end, Ease ease) {
  Ref<GameObject> ref(target);
  return Custom(
      [ref, from, to](float u) {
        if (!ref) return;
        const float a = from + (to - from) * u;
        // A group takes the alpha and leaves the graphics' own colors untouched; without one, the
        // alpha of the object's graphics is overwritten.
        if (auto* group = ref->GetComponent<CanvasGroup>()) {
          group->alpha = a;
          return;
        }
        for (Graphic* g : ref->GetComponents<Graphic>()) g->color.a = a;
      },
      start, end, ease);
}

AnimatorState& AnimatorState::Tint(GameObject* target, Color from, Color to, float start, float end, Ease ease) {
  Ref<GameObject> ref(target);
  return Custom(
      [ref, from, to](float u) {
        if (!ref) return;
        for (Graphic* g : ref->GetComponents<Graphic>()) g->color = LerpColor(from, to, u);
      },
      start, end, ease);
}

AnimatorState& AnimatorState::Active(GameObject* target, bool active, float at) {
  Ref<GameObject> ref(target);
  return AddEvent(at, [ref, active] {
    if (ref) ref->SetActive(active);
  });
}

AnimatorState& AnimatorState::AddEvent(float at, std::function<void()> handler) {
  // A negative time becomes 0, so the event fires on entry.
  events_.push_back({std::max(at, 0.f), std::move(handler), {}});
  return *this;
}

AnimatorState& AnimatorState::AddEvent(float at, const std::string& operation) {
  events_.push_back({std::max(at, 0.f), {}, operation});
  return *this;
}

AnimatorTransition& AnimatorState::AddTransition(const std::string& destination) {
  transitions_.emplace_back(destination);
  // The reference points into a vector, so finish setting up this transition before adding another
  // to the state.
  return transitions_.back();
}

void AnimatorState::Sample(float t) const {
  for (const Track& track : tracks_) {
    // A negative end means the state's duration. With duration 0.25, start 0 and t = 0.1, u is
    // 0.4, which Out eases to 0.64. A track whose end is not after its start acts as a step at the
    // start.
    const float end = track.end < 0.f ? duration : track.end;
    float u = 1.f;
    if (end > track.start)
      u = (t - track.start) / (end - track.start);
    else if (t < track.start)
      u = 0.f;
    track.apply(ApplyEase(track.ease, u));
  }
}

// ---- animator ----

AnimatorState& Animator::AddState(const std::string& name, float duration, bool loop) {
  if (FindState(name)) throw std::invalid_argument("Animator: a state named \"" + name + "\" already exists");
  // States are held by pointer, so references returned earlier and the current state stay valid as
  // the list grows.
  states_.push_back(std::make_unique<AnimatorState>(name, duration, loop));
  if (default_.empty()) default_ = name;
  validated_ = false;
  return *states_.back();
}

AnimatorTransition& Animator::AddAnyStateTransition(const std::string& destination) {
  anyState_.emplace_back(destination);
  validated_ = false;
  return anyState_.back();
}

AnimatorState* Animator::FindState(const std::string& name) const {
  for (const auto& s : states_)
    if (s->Name() == name) return s.get();
  return nullptr;
}

AnimatorState& Animator::State(const std::string& name) {
  if (AnimatorState* s = FindState(name)) return *s;
  throw std::invalid_argument("Animator: no state named \"" + name + "\"");
}

float Animator::NormalizedTime() const {
  if (!current_) return 0.f;
  // A state of no length counts as finished at once, so an exit time of 1 is already met.
  if (current_->duration <= 0.f) return 1.f + static_cast<float>(loops_);
  // Whole loops are counted: two loops plus 0.5 seconds of a 2 second state give 2.25.
  return static_cast<float>(loops_) + time_ / current_->duration;
}

bool Animator::Play(const std::string& name) {
  AnimatorState* s = FindState(name);
  if (!s) {
    LogError("Animator on \"{}\": no state named \"{}\"", gameObject().name, name);
    return false;
  }
  Validate();
  Enter(s);
  return true;
}

// Removes transitions to unknown states, which lets TryTransitions enter the destination it finds
// without a null check.
void Animator::Validate() {
  if (validated_) return;
  validated_ = true;
  auto check = [this](std::vector<AnimatorTransition>& list, const std::string& from) {
    auto bad = [this, &from](const AnimatorTransition& t) {
      if (FindState(t.Destination())) return false;
      LogError("Animator on \"{}\": transition from {} to unknown state \"{}\" removed", gameObject().name, from,
               t.Destination());
      return true;
    };
    list.erase(std::remove_if(list.begin(), list.end(), bad), list.end());
  };
  check(anyState_, "any state");
  for (auto& s : states_) check(s->transitions_, "\"" + s->Name() + "\"");
}

void Animator::Enter(AnimatorState* state) {
  current_ = state;
  time_ = 0.f;
  loops_ = 0;
  // Counts re-entry of the same state too, which comparing state pointers would miss.
  ++entries_;
  // The first pose is applied before the events at time 0, so their handlers see it.
  state->Sample(0.f);
  FireEvents(0.f, 0.f, true);
}

void Animator::CallOperation(const std::string& operation) {
  bool handled = false;
  // Offers the operation to the other components on the object; an error is logged only if none of
  // them handles it.
  for (const auto& c : gameObject().Components())
    if (c.get() != this && c->CallOperation(operation)) handled = true;
  if (!handled) LogError("Animator on \"{}\": animation event \"{}\" has no receiver", gameObject().name, operation);
}

void Animator::FireEvents(float from, float to, bool includeFrom) {
  if (!current_) return;
  const long entry = entries_;
  AnimatorState* state = current_;
  // Copy the times first: a handler may add events or change state.
  std::vector<size_t> due;
  for (size_t i = 0; i < state->events_.size(); ++i) {
    const float at = state->events_[i].at;
    // The start is normally left out and the end included, so steps 0.4 to 0.5 and 0.5 to 0.6 fire
    // an event at 0.5 once. Entry includes the start to catch events at 0.
    if ((includeFrom ? at >= from : at > from) && at <= to) due.push_back(i);
  }
  // Stable, so events with equal times fire in the order they were added.
  std::stable_sort(due.begin(), due.end(),
                   [state](size_t a, size_t b) { return state->events_[a].at < state->events_[b].at; });
  for (size_t i : due) {
    // An earlier handler may have left the state or destroyed the object; the remaining events are
    // then dropped.
    if (entries_ != entry || !gameObject().LifeOf().Alive()) return;
    // Copied because the handler may add events, and a growing vector would move the function
    // while it runs.
    const auto event = state->events_[i];
    if (event.handler)
      event.handler();
    else
      CallOperation(event.operation);
  }
}

bool Animator::Holds(const AnimatorCondition& c) const {
  using K = AnimatorCondition::Kind;
  switch (c.kind) {
    case K::Trigger: return IsTriggerSet(c.parameter);
    case K::True: return GetBool(c.parameter);
    case K::False: return !GetBool(c.parameter);
    case K::IntEquals: return GetInteger(c.parameter) == static_cast<int>(c.threshold);
    case K::IntNotEquals: return GetInteger(c.parameter) != static_cast<int>(c.threshold);
    case K::IntGreater: return GetInteger(c.parameter) > static_cast<int>(c.threshold);
    case K::IntLess: return GetInteger(c.parameter) < static_cast<int>(c.threshold);
    case K::FloatGreater: return GetFloat(c.parameter) > c.threshold;
    case K::FloatLess: return GetFloat(c.parameter) < c.threshold;
  }
  return false;
}

bool Animator::Ready(const AnimatorTransition& t) const {
  // A transition with neither conditions nor exit time would fire every frame; it never fires.
  if (t.Conditions().empty() && !t.HasExitTime()) return false;
  // Loops count here, so an exit time of 1.5 on a looping state waits for the middle of the second
  // pass.
  if (t.HasExitTime() && NormalizedTime() < t.ExitTimeValue()) return false;
  for (const AnimatorCondition& c : t.Conditions())
    if (!Holds(c)) return false;
  return true;
}

bool Animator::TryTransitions() {
  const AnimatorTransition* chosen = nullptr;
  for (const AnimatorTransition& t : anyState_) {
    // Without this skip, a condition that stays true would re-enter the current state at each
    // step.
    if (!t.ToSelf() && current_ && t.Destination() == current_->Name()) continue;
    if (Ready(t)) {
      chosen = &t;
      break;
    }
  }
  // The state's own transitions are tried only when no any-state transition is ready; in both
  // lists the first ready one wins.
  if (!chosen && current_)
    for (const AnimatorTransition& t : current_->transitions_)
      if (Ready(t)) {
        chosen = &t;
        break;
      }
  if (!chosen) return false;
  AnimatorState* dest = FindState(chosen->Destination());
  // Only the chosen transition uses up its triggers, and it does so before Enter, whose events may
  // run handlers that set them again.
  for (const AnimatorCondition& c : chosen->Conditions())
    if (c.kind == AnimatorCondition::Kind::Trigger) ConsumeTrigger(c.parameter);
  Enter(dest);
  return true;
}

void Animator::Advance(float dt) {
  if (states_.empty()) return;
  Validate();
  if (!current_) {
    AnimatorState* first = FindState(default_);
    // The first step only enters the state and discards dt; transitions are still tried below, so
    // the state can be left in the same step.
    Enter(first ? first : states_.front().get());
  } else if (dt > 0.f && speed > 0.f) {
    const long entry = entries_;
    AnimatorState* state = current_;
    const float d = state->duration;
    float prev = time_;
    float now = time_ + dt * speed;
    if (state->loop && d > 0.f) {
      // Each wrap fires the rest of the loop, then starts the next one at 0.
      int guard = 0;
      // With duration 1, a clock at 0.9 and a step of 0.3, this fires events up to 1, then those
      // at 0, and leaves 0.2 for the call after the loop. The guard bounds the wraps handled in
      // one step at 1000.
      while (now >= d && guard++ < 1000) {
        FireEvents(prev, d, false);
        if (entries_ != entry) return;
        now -= d;
        ++loops_;
        time_ = 0.f;
        FireEvents(0.f, 0.f, true);
        if (entries_ != entry) return;
        prev = 0.f;
      }
      if (now >= d) now = 0.f;
      time_ = now;
      FireEvents(prev, now, false);
    } else {
      // The clock stops at the duration, so later steps cover an empty range and fire nothing
      // more.
      now = std::min(now, d);
      time_ = now;
      FireEvents(prev, now, false);
    }
    // The newly entered state has already been sampled at 0, and its transitions wait for the next
    // step.
    if (entries_ != entry) return;
    if (!gameObject().LifeOf().Alive()) return;
    state->Sample(time_);
  }
  TryTransitions();
}

void AnimatorSystem::OnAnimate(Scene& scene, float dt) {
  const std::vector<Component*>& all = scene.OrderedComponents();
  // The cast over the scene's components is repeated only when their order version changes.
  if (scene.OrderVersion() != orderVersion_) {
    orderVersion_ = scene.OrderVersion();
    animators_.clear();
    for (Component* c : all)
      if (auto* a = dynamic_cast<Animator*>(c)) animators_.push_back(a);
  }
  // A copy: animators that an event of this pass adds start at the next frame.
  const std::vector<Animator*> animators = animators_;
  for (Animator* a : animators) {
    // Checked at each turn, since an event from an earlier animator in this pass may have disabled
    // or destroyed this one.
    if (!a->IsActiveAndEnabled() || a->gameObject().IsDestroyed()) continue;
    a->Advance(a->unscaledTime ? scene.time.unscaledDeltaTime : dt);
  }
}

}  // namespace engine
