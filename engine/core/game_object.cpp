/*
 * Answers whether an object is active in its tree, and takes ownership of new components.
 */
#include "engine/core/game_object.h"

#include "engine/core/component.h"
#include "engine/core/scene.h"

namespace engine {

GameObject::GameObject(Scene& scene, std::string n) : name(std::move(n)), scene_(scene), transform_(*this) {}

GameObject::~GameObject() = default;

bool GameObject::ActiveInHierarchy() const {
  if (activeEpoch_ != hierarchyEpoch_) {
    // The walk stops at the first inactive object; only running past the root, with t null, means
    // active.
    const Transform* t = &transform_;
    while (t && t->gameObject().active_) t = t->Parent();
    activeInHierarchy_ = t == nullptr;
    activeEpoch_ = hierarchyEpoch_;
  }
  return activeInHierarchy_;
}

void GameObject::SetActive(bool active) {
  if (active_ == active) return;
  active_ = active;
  HierarchyChanged();
  if (active) scene_.FlushCreation();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  c->owner_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  // Remembered answers include null, so a lookup that failed earlier would keep missing the new
  // component.
  found_.clear();
  ComponentsChanged();
  scene_.Register(ref);
}

}  // namespace engine
