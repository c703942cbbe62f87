#pragma once
// The scene: owns every object and runs the frame loop.
//
// One frame (Step), in order:
//   1. time advances (frame time = real time x time scale)
//   2. systems take the input events (pointer routing)
//   3. pending Awake and then first-frame (Start) hooks run
//   4. fixed physics steps of fixedDeltaTime run while time is owed: FixedUpdate hooks,
//      then each system's physics step (which reports contacts)
//   5. Update hooks
//   6. frame tasks resume
//   7. delayed calls fall due
//   8. LateUpdate hooks
//   9. systems animate (animators), then draw
//  10. objects destroyed during the frame are removed
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/input.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"

namespace engine {

// A part of the engine that the scene drives once per frame (physics, UI, animation, rendering).
class SceneSystem {
 public:
  virtual ~SceneSystem() = default;
  virtual void OnInput(Scene&) {}
  virtual void OnFixedStep(Scene&, float /*dt*/) {}
  virtual void OnAnimate(Scene&, float /*dt*/) {}
  virtual void OnDraw(Scene&) {}
  // Called for every component just before its object is freed.
  virtual void OnComponentRemoved(Component&) {}
};

class Scene {
 public:
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Time time;
  Screen screen;
  Input input;
  // While playing, destruction is deferred to the end of the frame; otherwise immediate.
  bool playing = true;

  GameObject* CreateObject(const std::string& name, Transform* parent = nullptr);

  // Builds the template and places the copy under `parent`, keeping the template's local placement.
  template <class T>
  T* Clone(const Template<T>& tmpl, Transform* parent = nullptr) {
    T* made = tmpl(*this);
    if (parent) made->transform().SetParent(parent, false);
    FlushCreation();
    return made;
  }
  GameObject* CloneObject(const std::function<GameObject*(Scene&)>& tmpl, Transform* parent = nullptr);

  // Destroys the object and its descendants (deferred while playing).
  void Destroy(GameObject* object);
  void DestroyImmediate(GameObject* object);

  // Runs one frame with the given real frame time in seconds.
  void Step(float realDeltaSeconds);
  // Runs pending Awake hooks of active objects (also done at every frame start and after Clone).
  void FlushCreation();

  GameObject* Find(const std::string& name) const;
  std::vector<GameObject*> FindWithTag(const std::string& tag) const;
  const std::vector<std::unique_ptr<GameObject>>& Objects() const { return objects_; }

  template <class S>
  S* AddSystem(std::unique_ptr<S> system) {
    S* raw = system.get();
    systems_.push_back(std::move(system));
    return raw;
  }
  template <class S>
  S* GetSystem() const {
    for (const auto& s : systems_)
      if (auto* t = dynamic_cast<S*>(s.get())) return t;
    return nullptr;
  }

  // Every live component in hook order (execution order, then creation order).
  std::vector<Component*> ComponentsInOrder();
  // The same list without a copy. It is rebuilt when components come or go, so copy it before
  // running code that may add or remove any. Each rebuild gives it a new OrderVersion.
  const std::vector<Component*>& OrderedComponents();
  // The components of that list that have frame hooks (Component::HasFrameHooks).
  const std::vector<Component*>& HookedComponents();
  long OrderVersion() const { return orderVersion_; }

  // Internal: used by Component.
  TaskHandle StartTask(Component& owner, FrameTask task);
  void StopTask(TaskHandle handle);
  void StopTasksOf(const Component& owner);
  void Invoke(Component& owner, const std::string& operation, float delay);
  void CancelInvokes(const Component& owner);
  void Register(Component& c);
  size_t RunningTaskCount() const;

 private:
  struct RunningTask;
  struct DelayedCall;
  void ResumeTask(RunningTask& task);
  void RunStartHooks();
  // Execution order, then creation order.
  static bool InHookOrder(const Component* a, const Component* b);
  void RunFixedSteps();
  void RunTasks();
  void RunDelayedCalls();
  void RemoveDestroyed();
  // Runs the removal hooks of the object's subtree and marks it dead; FreeRemoved then frees
  // every dead object at once.
  void Remove(GameObject* object);
  void FreeRemoved();
  void MarkDestroyed(GameObject* object);

  std::vector<std::unique_ptr<GameObject>> objects_;
  std::vector<Component*> pendingAwake_;
  std::vector<Component*> unstarted_;  // registered, not started yet (some never will be)
  bool unstartedSorted_ = true;
  std::vector<Component*> ordered_;
  std::vector<Component*> hooked_;
  // The hooked components with their life tokens, so that a component destroyed by an earlier
  // hook of the same pass is skipped; made again only when the hooked list is.
  struct HookTarget {
    Component* c;
    std::shared_ptr<LifeToken> token;
  };
  const std::vector<HookTarget>& HookTargets();
  std::vector<HookTarget> hookTargets_;
  long hookTargetsVersion_ = -1;  // the OrderVersion hookTargets_ was made for
  bool orderDirty_ = true;
  long orderVersion_ = 0;
  long nextCreationIndex_ = 1;
  std::vector<std::unique_ptr<RunningTask>> tasks_;
  long nextTaskId_ = 1;
  RunningTask* runningTask_ = nullptr;
  std::vector<DelayedCall> delayed_;
  std::vector<GameObject*> toRemove_;
  double fixedTimeOwed_ = 0.0;
  std::vector<std::unique_ptr<SceneSystem>> systems_;
};

}  // namespace engine
