#pragma once
// A scene object: a name, a tag, an active flag, a transform and components.
// Objects are owned by their scene; use Ref<GameObject> to keep one that may be destroyed.
#include <cstdint>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/core/ref.h"
#include "engine/core/transform.h"

namespace engine {

class Component;
class Scene;

class GameObject {
 public:
  GameObject(Scene& scene, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";

  Scene& scene() const { return scene_; }
  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  bool ActiveSelf() const { return active_; }
  // Active and every ancestor active.
  bool ActiveInHierarchy() const;
  void SetActive(bool active);
  // Called on every change that can change an ActiveInHierarchy answer (an object switched on
  // or off, a parent changed): each object keeps its answer until the next such change, since
  // every hook of every frame asks it.
  static void HierarchyChanged() { ++hierarchyEpoch_; }
  // A number that changes whenever an object anywhere gains a component, loses its components
  // (freed) or changes parent or activity: answers that depend on which components sit where
  // in the tree (a collider's body, say) can be kept while it stays the same.
  static uint64_t StructureEpoch() { return hierarchyEpoch_ + componentsEpoch_; }
  static void ComponentsChanged() { ++componentsEpoch_; }
  bool CompareTag(const std::string& t) const { return tag == t; }
  // Marked for destruction (removed at the end of the frame while playing).
  bool IsDestroyed() const { return destroyed_; }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }

  // The first component that is a T. Answers are remembered until a component is added, since
  // the type test of every component is what the per-frame lookups would otherwise pay.
  template <class T>
  T* GetComponent() const {
    const std::type_info* type = &typeid(T);
    for (const FoundComponent& f : found_)
      if (f.type == type) return static_cast<T*>(f.component);
    T* first = nullptr;
    for (const auto& c : components_)
      if ((first = dynamic_cast<T*>(c.get()))) break;
    found_.push_back({type, first});
    return first;
  }

  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    return out;
  }

  // This object first, then its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_.Children())
      if (T* t = child->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }

  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }
  Lifetime& LifeOf() { return life_; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> c);
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) {
    if (!includeInactive && !ActiveInHierarchy()) return;
    for (const auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Transform* child : transform_.Children()) child->gameObject().CollectInChildren(out, includeInactive);
  }

  // A remembered GetComponent answer (the T* as void*, null when there is none).
  struct FoundComponent {
    const std::type_info* type;
    void* component;
  };

  Scene& scene_;
  Transform transform_;
  bool active_ = true;
  static inline uint64_t hierarchyEpoch_ = 1;
  static inline uint64_t componentsEpoch_ = 0;
  mutable uint64_t activeEpoch_ = 0;  // the hierarchyEpoch_ of activeInHierarchy_
  mutable bool activeInHierarchy_ = false;
  bool destroyed_ = false;
  std::vector<std::unique_ptr<Component>> components_;
  mutable std::vector<FoundComponent> found_;  // cleared whenever a component is added
  Lifetime life_;
};

}  // namespace engine
