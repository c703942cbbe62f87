/*
 * Turns a scene's canvases into one flat, parent-before-child list of rectangles and uses that
 * list to send pointer events to elements. Hit testing walks the list backwards, so what is drawn
 * last is asked first. Routing runs a hit test only on a pointer's down; the element found is
 * remembered per pointer id, and the pointer's later drags and its up look it up there.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

namespace {

// Starts at the parent, so a canvas does not count itself; a disabled canvas above still counts.
bool HasCanvasAbove(const GameObject& object) {
  for (const Transform* t = object.transform().Parent(); t; t = t->Parent())
    if (t->gameObject().GetComponent<Canvas>()) return true;
  return false;
}

void CollectRects(GameObject& object, std::vector<RectTransform*>& out) {
  // Returning here drops the whole subtree, while an object that merely lacks a RectTransform is
  // still walked through to its children.
  if (!object.ActiveSelf() || object.IsDestroyed()) return;
  if (auto* r = object.GetComponent<RectTransform>()) out.push_back(r);
  for (Transform* child : object.transform().Children()) CollectRects(child->gameObject(), out);
}

bool BlocksRaycasts(const GameObject& object) {
  // One non-blocking group on the object or anywhere above it is enough; a blocking group further
  // down cannot undo it.
  for (const Transform* t = &object.transform(); t; t = t->Parent())
    if (const auto* g = t->gameObject().GetComponent<CanvasGroup>(); g && !g->blocksRaycasts) return false;
  return true;
}

}  // namespace

std::vector<RectTransform*> UiSystem::DrawOrder(Scene& scene) {
  std::vector<Canvas*> all;
  for (const auto& object : scene.Objects())
    if (auto* c = object->GetComponent<Canvas>()) all.push_back(c);
  return DrawOrderOf(all);
}

std::vector<RectTransform*> UiSystem::DrawOrderOf(const std::vector<Canvas*>& all) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : all) {
    const GameObject& object = c->gameObject();
    // A nested canvas is left out because the walk from its outermost canvas already reaches its
    // rectangles; listing it too would duplicate them.
    if (!c->enabled || object.IsDestroyed() || !object.ActiveInHierarchy() || HasCanvasAbove(object)) continue;
    canvases.push_back(c);
  }
  // Stable, so canvases of equal sortingOrder keep the order they came in.
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::vector<RectTransform*> out;
  for (Canvas* c : canvases) CollectRects(c->gameObject(), out);
  return out;
}

Component* UiSystem::HitTest(Scene& scene, const Vec2& p) {
  const std::vector<RectTransform*> order = DrawOrder(scene);
  for (auto it = order.rbegin(); it != order.rend(); ++it) {
    GameObject& object = (*it)->gameObject();
    if (!BlocksRaycasts(object) || !(*it)->Rect().Contains(p)) continue;
    // A rectangle without a willing component does not stop the search, so the pointer falls
    // through to what lies beneath.
    for (const auto& c : object.Components())
      if (c->IsActiveAndEnabled() && c->WantsPointerEvents()) return c.get();
  }
  return nullptr;
}

void UiSystem::OnInput(Scene& scene) {
  for (const PointerEvent& e : scene.input.TakePointerEvents()) Route(scene, e);
}

void UiSystem::Route(Scene& scene, const PointerEvent& e) {
  switch (e.phase) {
    case PointerPhase::Down: {
      // A second down of a pointer that is still held (a lost up) releases the old element first.
      if (auto it = captured_.find(e.pointerId); it != captured_.end()) {
        Ref<Component> old = it->second;
        // Erased before the handler runs, so a handler that routes events itself finds no stale
        // capture.
        captured_.erase(it);
        if (old) old->OnPointerUp(e);
      }
      Component* target = HitTest(scene, e.position);
      // Nothing is captured on a miss, so this pointer's drags and up are ignored as well.
      if (!target) return;
      captured_[e.pointerId] = Ref<Component>(target);
      target->OnPointerDown(e);
      return;
    }
    case PointerPhase::Drag: {
      auto it = captured_.find(e.pointerId);
      if (it == captured_.end()) return;
      // The Ref gives null once the component is gone; the entry is then dropped and the rest of
      // the gesture goes nowhere.
      if (Component* target = it->second.Get())
        target->OnDrag(e);
      else
        captured_.erase(it);
      return;
    }
    case PointerPhase::Up: {
      auto it = captured_.find(e.pointerId);
      if (it == captured_.end()) return;
      Ref<Component> target = it->second;
      captured_.erase(it);
      if (target) target->OnPointerUp(e);
      return;
    }
  }
}

}  // namespace engine
