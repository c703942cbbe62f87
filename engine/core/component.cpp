/*
 * Forwards a component's accessors, tasks and delayed calls to its owner and scene, passing itself
 * along so the scene knows whose they are, and keeps the table of named operations. Accessors and
 * forwards dereference the owner, which GameObject::Attach sets only after construction, so a
 * component's constructor must not use them.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"

namespace engine {

Transform& Component::transform() const { return owner_->transform(); }
Scene& Component::scene() const { return owner_->scene(); }
const Time& Component::time() const { return owner_->scene().time; }

bool Component::IsActiveAndEnabled() const { return enabled && owner_->ActiveInHierarchy(); }

TaskHandle Component::StartTask(FrameTask task) { return scene().StartTask(*this, std::move(task)); }
void Component::StopTask(TaskHandle handle) { scene().StopTask(handle); }
void Component::StopAllTasks() { scene().StopTasksOf(*this); }

void Component::Invoke(const std::string& operation, float delaySeconds) {
  scene().Invoke(*this, operation, delaySeconds);
}
void Component::CancelInvoke() { scene().CancelInvokes(*this); }

// Registering a name again replaces the earlier function.
void Component::RegisterOperation(const std::string& name, std::function<void()> fn) {
  operations_[name] = std::move(fn);
}

bool Component::CallOperation(const std::string& name) {
  auto it = operations_.find(name);
  if (it == operations_.end()) {
    LogError("no operation named \"{}\" on object \"{}\"", name, owner_->name);
    return false;
  }
  auto fn = it->second;  // the call may replace the table entry
  fn();
  return true;
}

}  // namespace engine
