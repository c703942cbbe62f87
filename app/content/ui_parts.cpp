/*
 * Small helpers that the screens combine: Element or Stretched creates a placed object, then Label
 * or Fill adds text or a background to it and returns the component for later changes.
 */
#include "app/content/ui_parts.h"

#include "engine/ui/rect_transform.h"

namespace content {

engine::GameObject* Element(engine::Scene& scene, engine::Transform* parent, const std::string& name,
                            engine::Vec2 anchor, engine::Vec2 position, engine::Vec2 size) {
  engine::GameObject* go = scene.CreateObject(name, parent);
  auto* rect = go->AddComponent<engine::RectTransform>();
  // With both anchors on one point, the size is absolute rather than relative to the parent. The
  // shared pivot makes offsets run edge to edge: anchor {0.5, 1} with y = -40 puts the top edge 40
  // below the parent's top.
  rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return go;
}

engine::GameObject* Stretched(engine::Scene& scene, engine::Transform* parent, const std::string& name) {
  engine::GameObject* go = scene.CreateObject(name, parent);
  go->AddComponent<engine::RectTransform>()->StretchToParent();
  return go;
}

engine::Text* Label(engine::GameObject* go, const std::string& text, float size, const engine::Color& color,
                    engine::TextAnchor align) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  return t;
}

engine::Image* Fill(engine::GameObject* go, const engine::Color& color, float corner) {
  auto* img = go->AddComponent<engine::Image>();
  img->color = color;
  img->cornerRadius = corner;
  return img;
}

}  // namespace content
