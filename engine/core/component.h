#pragma once
// Base of every scene component. The scene calls the hooks at fixed moments of the frame
// (see Scene::Step). A component reaches its object, transform and scene through accessors.
#include <functional>
#include <map>
#include <string>

#include "engine/core/contact.h"
#include "engine/core/input.h"
#include "engine/core/ref.h"
#include "engine/core/task.h"

namespace engine {

class GameObject;
class Transform;
class Scene;
struct Time;

// Identifies a started frame task so that it can be stopped.
struct TaskHandle {
  long id = 0;
  explicit operator bool() const { return id != 0; }
};

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;
  Scene& scene() const;
  const Time& time() const;

  // Disabled components get no Start, Update or physics-step hooks.
  bool enabled = true;
  bool IsActiveAndEnabled() const;

  // Lower values run first within each hook of a frame; ties keep creation order.
  virtual int ExecutionOrder() const { return 0; }
  // False for a component without Start, FixedUpdate, Update or LateUpdate: the scene leaves it
  // out of those passes (most components only hold data, and a level has thousands). Only
  // final classes say false, so that no subclass adds a hook that would never run.
  virtual bool HasFrameHooks() const { return true; }

  // Hooks.
  virtual void Awake() {}        // on creation (once the object is active)
  virtual void Start() {}        // before the first Update
  virtual void FixedUpdate() {}  // every physics step, before the physics engine steps
  virtual void Update() {}       // every frame
  virtual void LateUpdate() {}   // every frame, after frame tasks and delayed calls
  virtual void OnTriggerEnter(Collider& /*other*/) {}
  virtual void OnCollisionEnter(const Collision& /*collision*/) {}
  virtual void OnPointerDown(const PointerEvent& /*e*/) {}
  virtual void OnDrag(const PointerEvent& /*e*/) {}
  virtual void OnPointerUp(const PointerEvent& /*e*/) {}
  virtual void OnDestroy() {}
  // True when this component takes pointer events (the UI routes them to it).
  virtual bool WantsPointerEvents() const { return false; }

  // Runs the task at once up to its first wait, then once per frame; it ends when
  // it returns, when stopped, or when this component is destroyed.
  TaskHandle StartTask(FrameTask task);
  void StopTask(TaskHandle handle);
  void StopAllTasks();

  // Delayed call of one of this component's own operations by name.
  void Invoke(const std::string& operation, float delaySeconds);
  void CancelInvoke();
  // Operations that Invoke can call by name.
  void RegisterOperation(const std::string& name, std::function<void()> fn);
  bool CallOperation(const std::string& name);

  Lifetime& LifeOf() { return life_; }

 private:
  friend class GameObject;
  friend class Scene;
  GameObject* owner_ = nullptr;
  long creationIndex_ = 0;
  bool awoken_ = false;
  bool started_ = false;
  std::map<std::string, std::function<void()>> operations_;
  Lifetime life_;
};

// A template is a factory that builds a fresh object hierarchy and returns its component.
template <class T>
using Template = std::function<T*(Scene&)>;

}  // namespace engine
