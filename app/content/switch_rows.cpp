#include "app/content/switch_rows.h"

#include <string>

#include "engine/ui/rect_transform.h"

using engine::Color;
using engine::GameObject;

namespace content {

void AddSwitchRows(engine::Scene& scene, GameObject& pauseCard, Hud& hud) {
  const Color ink{0.30f, 0.18f, 0.42f, 1.f};
  const Color row{0.93f, 0.9f, 0.97f, 1.f};
  auto* card = pauseCard.GetComponent<engine::RectTransform>();
  card->sizeDelta.y += 4 * 115.f + 30.f;
  card->anchoredPosition.y -= 2 * 115.f;
  const char* names[4] = {"Sound", "Music", "Vibration", "ReducedMotion"};
  for (int i = 0; i < 4; ++i) {
    GameObject* go = scene.CreateObject(std::string("Switch") + names[i], &pauseCard.transform());
    auto* rect = go->AddComponent<engine::RectTransform>();
    rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1.f};
    rect->anchoredPosition = {0.f, -610.f - 115.f * static_cast<float>(i)};
    rect->sizeDelta = {620.f, 100.f};
    auto* img = go->AddComponent<engine::Image>();
    img->color = row;
    img->cornerRadius = 50.f;
    GameObject* caption = scene.CreateObject("Caption", &go->transform());
    caption->AddComponent<engine::RectTransform>()->StretchToParent();
    auto* text = caption->AddComponent<engine::Text>();
    text->fontSize = 46.f;
    text->color = ink;
    text->alignment = engine::TextAnchor::MiddleCenter;
    hud.switches[i] = go->AddComponent<engine::Button>();
    hud.switchTexts[i] = text;
  }
}

}  // namespace content
