/*
 * Owns the objects and drives components, tasks, delayed calls and systems through each frame. A
 * registered component waits in pendingAwake_ until its object is active, then, if it has frame
 * hooks, in unstarted_ until Start has run; after that the per-frame passes reach it. Raw
 * component pointers are kept in several lists, so life tokens are checked before a pointer that a
 * hook may have invalidated is used. Destruction has three stages: marking, Remove (hooks and dead
 * tokens) and FreeRemoved (memory and list cleanup).
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

struct Scene::RunningTask {
  FrameTask::Handle handle;
  // Must not be followed once ownerToken is dead; StopTasksOf merely compares the address.
  Component* owner = nullptr;
  std::shared_ptr<LifeToken> ownerToken;
  long id = 0;
  // The frame in which the task last paused; it is not resumed again in that same frame.
  long suspendFrame = 0;
  // Scaled scene time, so a wait stretches or shrinks with timeScale.
  double resumeAt = 0.0;
  bool done = false;
};

struct Scene::DelayedCall {
  Component* owner = nullptr;
  std::shared_ptr<LifeToken> ownerToken;
  std::string operation;
  double due = 0.0;
};

Scene::Scene() = default;

Scene::~Scene() {
  playing = false;
  // Coroutine frames go before the objects, so the destructors of their locals still find the
  // owners in place.
  for (auto& t : tasks_)
    if (t->handle) t->handle.destroy();
  tasks_.clear();
  // Roots first: Remove takes each whole subtree.
  while (!objects_.empty()) {
    // The front object may be a child that was created before its parent, so climb to the top of
    // its tree.
    GameObject* root = objects_.front().get();
    while (root->transform().Parent()) root = &root->transform().Parent()->gameObject();
    Remove(root);
    FreeRemoved();
  }
}

GameObject* Scene::CreateObject(const std::string& name, Transform* parent) {
  objects_.push_back(std::make_unique<GameObject>(*this, name));
  GameObject* obj = objects_.back().get();
  if (parent) obj->transform().SetParent(parent, false);
  return obj;
}

// The parent is set before the flush, so Awake hooks already see the final placement and the
// active state inherited from it.
GameObject* Scene::CloneObject(const std::function<GameObject*(Scene&)>& tmpl, Transform* parent) {
  GameObject* made = tmpl(*this);
  if (parent) made->transform().SetParent(parent, false);
  FlushCreation();
  return made;
}

// Awake is not called here; it waits for the next FlushCreation. The creation index breaks ties
// between components of equal execution order.
void Scene::Register(Component& c) {
  c.creationIndex_ = nextCreationIndex_++;
  pendingAwake_.push_back(&c);
  if (c.HasFrameHooks()) {
    unstarted_.push_back(&c);
    unstartedSorted_ = false;
  }
  orderDirty_ = true;
}

bool Scene::InHookOrder(const Component* a, const Component* b) {
  const int oa = a->ExecutionOrder(), ob = b->ExecutionOrder();
  return oa != ob ? oa < ob : a->creationIndex_ < b->creationIndex_;
}

void Scene::FlushCreation() {
  bool progress = true;
  while (progress && !pendingAwake_.empty()) {
    progress = false;
    std::vector<Component*> pending;
    // Awake may register further components, which would grow the list being walked. They land in
    // the emptied member list and are taken by the next round.
    pending.swap(pendingAwake_);
    for (Component* c : pending) {
      if (c->gameObject().IsDestroyed()) continue;
      if (!c->gameObject().ActiveInHierarchy()) {
        // Kept for a later flush. Such entries do not count as progress, so the loop ends when a
        // round wakes nothing.
        pendingAwake_.push_back(c);
        continue;
      }
      // Set before the hook, because Remove calls OnDestroy on awoken components alone.
      c->awoken_ = true;
      progress = true;
      c->Awake();
    }
  }
}

std::vector<Component*> Scene::ComponentsInOrder() { return OrderedComponents(); }

const std::vector<Component*>& Scene::OrderedComponents() {
  if (orderDirty_) {
    ordered_.clear();
    for (const auto& obj : objects_)
      for (const auto& c : obj->Components()) ordered_.push_back(c.get());
    std::stable_sort(ordered_.begin(), ordered_.end(), InHookOrder);
    hooked_.clear();
    // Filtering the sorted list keeps hook order without a second sort.
    for (Component* c : ordered_)
      if (c->HasFrameHooks()) hooked_.push_back(c);
    orderDirty_ = false;
    ++orderVersion_;
  }
  return ordered_;
}

const std::vector<Component*>& Scene::HookedComponents() {
  OrderedComponents();
  return hooked_;
}

const std::vector<Scene::HookTarget>& Scene::HookTargets() {
  // This call comes before the version test because it may rebuild the lists and raise
  // orderVersion_.
  const std::vector<Component*>& hooked = HookedComponents();
  if (hookTargetsVersion_ != orderVersion_) {
    hookTargets_.clear();
    for (Component* c : hooked) hookTargets_.push_back({c, c->LifeOf().Token()});
    hookTargetsVersion_ = orderVersion_;
  }
  return hookTargets_;
}

namespace {

// Hook targets with their life tokens, so a component destroyed by an earlier hook is skipped.
struct StartTarget {
  Component* c;
  std::shared_ptr<LifeToken> token;
};

std::vector<StartTarget> Targets(const std::vector<Component*>& comps) {
  std::vector<StartTarget> out;
  out.reserve(comps.size());
  for (Component* c : comps) out.push_back({c, c->LifeOf().Token()});
  return out;
}

// Runs `fn` on each target still alive, active and enabled. The list is not changed while it
// runs: components made by a hook wait for the next pass.
template <class Targets, class Fn>
void ForEachLive(const Targets& targets, Fn fn) {
  for (const auto& t : targets) {
    // The token is tested first: once it is dead, the component pointer may refer to freed memory.
    if (!t.token->alive) continue;
    if (t.c->gameObject().IsDestroyed() || !t.c->IsActiveAndEnabled()) continue;
    fn(*t.c);
  }
}

}  // namespace

void Scene::RunStartHooks() {
  // Only components not started yet are looked at, in hook order; those made by a Start hook
  // get theirs in the same call.
  for (bool again = true; again;) {
    again = false;
    if (!unstartedSorted_) {
      std::sort(unstarted_.begin(), unstarted_.end(), InHookOrder);
      unstartedSorted_ = true;
    }
    // Iterates over a snapshot, since a Start hook may register components and so reallocate
    // unstarted_.
    for (const StartTarget& t : Targets(unstarted_)) {
      if (!t.token->alive) continue;
      Component& c = *t.c;
      if (!c.awoken_ || c.started_ || c.gameObject().IsDestroyed() || !c.IsActiveAndEnabled()) continue;
      c.started_ = true;
      c.Start();
      again = true;
    }
    // Inactive or disabled components stay in the list and get their Start in a later frame, once
    // they are enabled.
    unstarted_.erase(
        std::remove_if(unstarted_.begin(), unstarted_.end(), [](const Component* c) { return c->started_; }),
        unstarted_.end());
    // Components made by the Start hooks need their Awake now, otherwise the next round would pass
    // over them.
    FlushCreation();
  }
}

void Scene::RunFixedSteps() {
  // Unused time carries over. With a step of 0.02, a frame of 0.05 runs two steps and leaves 0.01;
  // a second such frame then owes 0.06 and runs three. The small tolerance in the loop keeps
  // rounding from delaying a step that is due.
  fixedTimeOwed_ += time.deltaTime;
  const double step = time.fixedDeltaTime;
  while (fixedTimeOwed_ >= step - 1e-7) {
    fixedTimeOwed_ -= step;
    ForEachLive(HookTargets(), [](Component& c) {
      // A component created after this frame's Start hooks is in the list but not started, so it
      // sits out until the next frame.
      if (c.started_) c.FixedUpdate();
    });
    for (auto& s : systems_) s->OnFixedStep(*this, time.fixedDeltaTime);
  }
}

void Scene::Step(float realDeltaSeconds) {
  // 1. Time.
  const float real = std::max(0.f, realDeltaSeconds);
  time.unscaledDeltaTime = real;
  // The cap applies before scaling: a real frame of 1 s at timeScale 2 advances the scene by 2/3
  // s, while unscaledTime still gains the full second.
  time.deltaTime = std::min(real, time.maximumDeltaTime) * time.timeScale;
  time.time += time.deltaTime;
  time.unscaledTime += real;
  time.frameCount++;

  // 2. Input.
  FlushCreation();
  for (auto& s : systems_) s->OnInput(*this);
  // 3. First-frame hooks.
  RunStartHooks();
  // 4. Physics.
  RunFixedSteps();
  // 5. Every-frame hooks.
  ForEachLive(HookTargets(), [](Component& c) {
    if (c.started_) c.Update();
  });
  // 6-7. Frame tasks, delayed calls.
  RunTasks();
  RunDelayedCalls();
  // 8. Late hooks.
  ForEachLive(HookTargets(), [](Component& c) {
    if (c.started_) c.LateUpdate();
  });
  // 9. Animation and drawing.
  for (auto& s : systems_) s->OnAnimate(*this, time.deltaTime);
  for (auto& s : systems_) s->OnDraw(*this);
  // 10. Removal.
  RemoveDestroyed();
  input.EndFrame();
}

// ---- Frame tasks ----

TaskHandle Scene::StartTask(Component& owner, FrameTask task) {
  if (!task.Valid()) return {};
  auto entry = std::make_unique<RunningTask>();
  // From here the entry owns the coroutine frame; the FrameTask would otherwise destroy it when it
  // goes out of scope.
  entry->handle = task.Release();
  entry->owner = &owner;
  entry->ownerToken = owner.LifeOf().Token();
  entry->id = nextTaskId_++;
  RunningTask* raw = entry.get();
  // Stored before the first resume, so that StopTasksOf can find it while it runs. The raw pointer
  // survives growth of the vector because entries live on the heap.
  tasks_.push_back(std::move(entry));
  ResumeTask(*raw);
  return TaskHandle{raw->id};
}

void Scene::ResumeTask(RunningTask& task) {
  // A task body may start another task, which nests this call, so the outer task is remembered and
  // put back.
  RunningTask* outer = runningTask_;
  runningTask_ = &task;
  auto& promise = task.handle.promise();
  promise.wait = WaitKind::None;
  task.handle.resume();
  runningTask_ = outer;
  // The promise stored whatever escaped the coroutine body. It is logged and the task ends, so one
  // failing task does not break the frame loop.
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& e) {
      LogError("frame task of \"{}\" failed: {}", task.owner->gameObject().name, e.what());
    } catch (...) {
      LogError("frame task of \"{}\" failed", task.owner->gameObject().name);
    }
    task.done = true;
    return;
  }
  if (task.handle.done()) {
    task.done = true;
    return;
  }
  task.suspendFrame = time.frameCount;
  // Measured from the current frame's time: at time 10, Seconds(0.5) gives 10.5, and the task
  // resumes in the first frame that reaches it.
  task.resumeAt = time.time + (promise.wait == WaitKind::Seconds ? promise.waitSeconds : 0.0);
}

void Scene::RunTasks() {
  // Tasks started during this step wait for the next frame (suspendFrame == frameCount).
  const size_t count = tasks_.size();
  // Indexes rather than iterators, because a resumed task may append to tasks_. The fixed count
  // leaves the newcomers out of this pass.
  for (size_t i = 0; i < count && i < tasks_.size(); ++i) {
    RunningTask* t = tasks_[i].get();
    if (t->done) continue;
    if (!t->ownerToken->alive) {
      t->done = true;
      continue;
    }
    if (t->suspendFrame >= time.frameCount) continue;
    if (t->handle.promise().wait == WaitKind::Seconds && time.time + 1e-9 < t->resumeAt) continue;
    ResumeTask(*t);
  }
  tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(),
                              [this](const std::unique_ptr<RunningTask>& t) {
                                // A coroutine frame must not be destroyed while its body is
                                // executing, so the running task is left for a later pass.
                                if (!t->done || t.get() == runningTask_) return false;
                                t->handle.destroy();
                                return true;
                              }),
               tasks_.end());
}

// Merely flags the task, as the caller may be that very task; RunTasks frees the coroutine frame
// later.
void Scene::StopTask(TaskHandle handle) {
  for (auto& t : tasks_)
    if (t->id == handle.id) t->done = true;
}

void Scene::StopTasksOf(const Component& owner) {
  for (auto& t : tasks_)
    if (t->owner == &owner) t->done = true;
}

size_t Scene::RunningTaskCount() const {
  return static_cast<size_t>(std::count_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return !t->done; }));
}

// ---- Delayed calls ----

void Scene::Invoke(Component& owner, const std::string& operation, float delay) {
  // A negative delay counts as 0. A zero delay requested in Update falls due in the same frame;
  // one requested in LateUpdate waits for the next.
  delayed_.push_back({&owner, owner.LifeOf().Token(), operation, time.time + std::max(0.f, delay)});
}

void Scene::CancelInvokes(const Component& owner) {
  delayed_.erase(
      std::remove_if(delayed_.begin(), delayed_.end(), [&](const DelayedCall& d) { return d.owner == &owner; }),
      delayed_.end());
}

void Scene::RunDelayedCalls() {
  std::vector<DelayedCall> due;
  // Calls not yet due stay in front, and the stable split keeps the due ones in the order they
  // were requested, not by due time. They are moved out before running, so an operation may call
  // Invoke freely; what it adds waits for the next frame.
  auto split = std::stable_partition(delayed_.begin(), delayed_.end(),
                                     [this](const DelayedCall& d) { return d.due > time.time + 1e-9; });
  due.assign(split, delayed_.end());
  delayed_.erase(split, delayed_.end());
  for (const DelayedCall& d : due)
    if (d.ownerToken->alive) d.owner->CallOperation(d.operation);
}

// ---- Destruction ----

void Scene::MarkDestroyed(GameObject* object) {
  object->destroyed_ = true;
  // Descendants are marked too, so lookups and hook passes skip the whole subtree long before it
  // is freed.
  for (Transform* child : object->transform().Children()) MarkDestroyed(&child->gameObject());
}

void Scene::Destroy(GameObject* object) {
  if (!object) return;
  if (!playing) {
    DestroyImmediate(object);
    return;
  }
  // Covers a repeated call and also a child of an object already destroyed, which goes with its
  // parent's subtree.
  if (object->destroyed_) return;
  MarkDestroyed(object);
  toRemove_.push_back(object);
}

void Scene::DestroyImmediate(GameObject* object) {
  if (!object || !object->LifeOf().Alive()) return;
  MarkDestroyed(object);
  Remove(object);
  FreeRemoved();
}

void Scene::RemoveDestroyed() {
  if (toRemove_.empty()) return;
  while (!toRemove_.empty()) {
    // Removing one entry can kill another in the same batch, for example a parent of it; its Ref
    // then yields null and it is skipped. Objects destroyed by OnDestroy hooks queue up for
    // another round of the outer loop.
    std::vector<Ref<GameObject>> batch;
    for (GameObject* o : toRemove_) batch.emplace_back(o);
    toRemove_.clear();
    for (auto& ref : batch)
      if (GameObject* o = ref.Get()) Remove(o);
  }
  FreeRemoved();
}

void Scene::Remove(GameObject* root) {
  // The subtree is collected before any hook runs, so hooks that rearrange the hierarchy do not
  // disturb the walk. Parents come before their descendants.
  std::vector<GameObject*> subtree;
  std::vector<GameObject*> stack{root};
  while (!stack.empty()) {
    GameObject* o = stack.back();
    stack.pop_back();
    subtree.push_back(o);
    o->destroyed_ = true;
    for (Transform* child : o->transform().Children()) stack.push_back(&child->gameObject());
  }
  for (GameObject* o : subtree) {
    for (const auto& c : o->Components()) {
      // OnDestroy runs while the component still counts as alive. Tasks and calls are cancelled
      // after it, which also catches those the hook itself started, and the token dies last.
      if (c->awoken_) c->OnDestroy();
      StopTasksOf(*c);
      CancelInvokes(*c);
      for (auto& s : systems_) s->OnComponentRemoved(*c);
      c->LifeOf().MarkDead();
    }
    o->LifeOf().MarkDead();
  }
  // Only the root is unlinked, so that a surviving parent keeps no pointer to it; links inside the
  // subtree vanish with it.
  root->transform().DetachFromParent();
}

void Scene::FreeRemoved() {
  // Objects are marked dead only by Remove, so one pass frees every subtree removed since the
  // last one: removing a whole level's objects costs one walk over the scene, not one per object.
  const auto dead = [](const Component* c) { return !c->gameObject().LifeOf().Alive(); };
  // These lists are cleaned before objects_ because the test reads the component, which must still
  // exist.
  pendingAwake_.erase(std::remove_if(pendingAwake_.begin(), pendingAwake_.end(), dead), pendingAwake_.end());
  unstarted_.erase(std::remove_if(unstarted_.begin(), unstarted_.end(), dead), unstarted_.end());
  // Their coroutine frames are freed at the next task step (one may be running now).
  objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                [](const std::unique_ptr<GameObject>& o) { return !o->LifeOf().Alive(); }),
                 objects_.end());
  // The ordered lists still hold pointers to the freed components and must be rebuilt before their
  // next use.
  orderDirty_ = true;
  GameObject::ComponentsChanged();
}

// ---- Lookup ----

GameObject* Scene::Find(const std::string& name) const {
  // Walks in creation order, so the oldest match wins. Inactive objects are found as well.
  for (const auto& o : objects_)
    if (o->name == name && !o->IsDestroyed()) return o.get();
  return nullptr;
}

std::vector<GameObject*> Scene::FindWithTag(const std::string& tag) const {
  std::vector<GameObject*> out;
  for (const auto& o : objects_)
    if (o->tag == tag && !o->IsDestroyed()) out.push_back(o.get());
  return out;
}

}  // namespace engine
