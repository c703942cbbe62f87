#pragma once
// The components of one type in a scene, in object order, found again only when the scene's
// components come or go (Scene::OrderVersion). A frame's drawing then visits the few objects
// that draw instead of every object of the level.
#include <memory>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"

namespace engine {

template <class T>
class SceneComponents {
 public:
  // With `firstPerObject`, only the component GetComponent<T> gives (the first of its object).
  explicit SceneComponents(bool firstPerObject = false) : firstPerObject_(firstPerObject) {}

  // The components of `scene` now. Each entry's object is alive; it may be inactive or
  // destroyed (deferred), which the caller checks as before.
  const std::vector<T*>& Of(Scene& scene) {
    scene.OrderedComponents();  // brings OrderVersion up to date with the components
    if (&scene != scene_ || scene.OrderVersion() != version_ || AnyGone()) Find(scene);
    return found_;
  }

 private:
  bool AnyGone() const {
    for (const auto& life : lives_)
      if (!life->alive) return true;
    return false;
  }

  void Find(Scene& scene) {
    scene_ = &scene;
    version_ = scene.OrderVersion();
    found_.clear();
    lives_.clear();
    for (const auto& object : scene.Objects()) {
      // GetComponent remembers its answer per object, so objects without a T cost little.
      T* first = object->template GetComponent<T>();
      if (!first) continue;
      if (firstPerObject_) {
        Add(first);
        continue;
      }
      for (const auto& c : object->Components())
        if (auto* t = dynamic_cast<T*>(c.get())) Add(t);
    }
  }

  void Add(T* t) {
    found_.push_back(t);
    lives_.push_back(t->LifeOf().Token());
  }

  bool firstPerObject_;
  const Scene* scene_ = nullptr;
  long version_ = -1;
  std::vector<T*> found_;
  // The components' life tokens: one that went without a new OrderVersion (another scene at
  // the same address) makes the list be found again.
  std::vector<std::shared_ptr<LifeToken>> lives_;
};

}  // namespace engine
