#pragma once
// A scene with a UI system and one canvas on a 540 x 960 window (scale factor 0.5).
#include <string>

#include "engine/core/headless.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace uitest {

struct UiScene {
  engine::Scene scene;
  engine::UiSystem* ui = nullptr;
  engine::Canvas* canvas = nullptr;
  engine::HeadlessRunner runner{scene};

  explicit UiScene(int width = 540, int height = 960) {
    scene.screen.width = width;
    scene.screen.height = height;
    ui = scene.AddSystem(std::make_unique<engine::UiSystem>());
    auto* root = scene.CreateObject("Canvas");
    canvas = root->AddComponent<engine::Canvas>();
    root->AddComponent<engine::RectTransform>();
  }

  // A rectangle under `parent` (the canvas when null), anchored at the parent's bottom-left
  // corner, with its pivot at its own bottom-left: position and size in canvas units.
  engine::RectTransform* Rect(const std::string& name, engine::Vec2 pos, engine::Vec2 size,
                              engine::GameObject* parent = nullptr) {
    auto* o = scene.CreateObject(name, parent ? &parent->transform() : &canvas->transform());
    auto* r = o->AddComponent<engine::RectTransform>();
    r->anchorMin = r->anchorMax = r->pivot = {0.f, 0.f};
    r->anchoredPosition = pos;
    r->sizeDelta = size;
    return r;
  }
};

}  // namespace uitest
