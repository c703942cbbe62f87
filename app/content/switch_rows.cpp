#include "app/content/switch_rows.h"

#include <string>

#include "app/content/ui_parts.h"
#include "engine/ui/rect_transform.h"

using engine::Color;
using engine::GameObject;

namespace content {

void AddSwitchRows(engine::Scene& scene, GameObject& pauseCard, Hud& hud) {
  const Color row{0.93f, 0.9f, 0.97f, 1.f};
  auto* card = pauseCard.GetComponent<engine::RectTransform>();
  // Two by two, each as tall as the card's other buttons, so a finger finds it on a small phone.
  card->sizeDelta.y += 2 * 170.f + 20.f;
  card->anchoredPosition.y -= 170.f;
  const char* names[4] = {"Sound", "Music", "Vibration", "ReducedMotion"};
  for (int i = 0; i < 4; ++i) {
    const float x = i % 2 == 0 ? -175.f : 175.f;
    const float y = -610.f - 170.f * static_cast<float>(i / 2);
    GameObject* go =
        Element(scene, &pauseCard.transform(), std::string("Switch") + names[i], {0.5f, 1.f}, {x, y}, {340.f, 150.f});
    Fill(go, row, 50.f);
    hud.switchTexts[i] = Label(Stretched(scene, &go->transform(), "Caption"), "", 38.f, kInk);
    hud.switches[i] = go->AddComponent<engine::Button>();
  }
}

}  // namespace content
