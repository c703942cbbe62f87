#include "app/content/result_card.h"

#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

using engine::Color;
using engine::GameObject;
using engine::Vec2;

namespace content {

namespace {

const Color kInk{0.30f, 0.18f, 0.42f, 1.f};
// Dark enough on the white card for 4.5:1.
const Color kCoinInk{0.55f, 0.33f, 0.f, 1.f};

GameObject* Placed(engine::Scene& scene, engine::Transform* parent, const std::string& name, Vec2 position, Vec2 size) {
  GameObject* go = scene.CreateObject(name, parent);
  auto* rect = go->AddComponent<engine::RectTransform>();
  rect->anchorMin = rect->anchorMax = rect->pivot = {0.5f, 1.f};
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return go;
}

engine::Image* Star(GameObject* go) {
  auto* img = go->AddComponent<engine::Image>();
  img->shape = engine::Image::Shape::Star;
  img->color = StarUnlit();
  return img;
}

engine::Text* Line(GameObject* go, float size, const Color& color, engine::TextAnchor align) {
  auto* t = go->AddComponent<engine::Text>();
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  return t;
}

}  // namespace

Color StarLit() { return {1.f, 0.74f, 0.1f, 1.f}; }
Color StarUnlit() { return {0.86f, 0.83f, 0.9f, 1.f}; }

void AddScoreRows(engine::Scene& scene, GameObject& success, GameObject& failure, Hud& hud) {
  engine::Transform* card = &success.transform();
  for (int i = 0; i < 3; ++i) {
    // The middle star stands a little higher and larger, as on a podium.
    const float x = static_cast<float>(i - 1) * 190.f;
    const float size = i == 1 ? 190.f : 160.f;
    hud.stars[i] = Star(Placed(scene, card, "Star" + std::to_string(i + 1), {x, i == 1 ? -235.f : -255.f}, {size, size}));
  }
  for (int i = 0; i < 3; ++i) {
    const float y = -455.f - static_cast<float>(i) * 62.f;
    hud.ruleStars[i] = Star(Placed(scene, card, "RuleStar" + std::to_string(i + 1), {-340.f, y}, {56.f, 56.f}));
    hud.ruleTexts[i] = Line(Placed(scene, card, "Rule" + std::to_string(i + 1), {40.f, y}, {680.f, 56.f}), 40.f, kInk,
                            engine::TextAnchor::MiddleLeft);
  }
  hud.successCoins = Line(Placed(scene, card, "Coins", {0.f, -640.f}, {800.f, 70.f}), 54.f, kCoinInk,
                          engine::TextAnchor::MiddleCenter);
  hud.failureCoins = Line(Placed(scene, &failure.transform(), "Coins", {0.f, -560.f}, {800.f, 70.f}), 54.f, kCoinInk,
                          engine::TextAnchor::MiddleCenter);
  // Over the scene at the top right where the pause button stands during play: white with the HUD's outline.
  GameObject* wallet = scene.CreateObject("Wallet", success.transform().Parent());
  auto* rect = wallet->AddComponent<engine::RectTransform>();
  rect->anchorMin = rect->anchorMax = rect->pivot = {1.f, 1.f};
  rect->anchoredPosition = {-50.f, -60.f};
  rect->sizeDelta = {400.f, 90.f};
  hud.walletText = Line(wallet, 56.f, Color{1.f, 1.f, 1.f, 1.f}, engine::TextAnchor::MiddleRight);
  hud.walletText->outlineColor = kInk;
  hud.walletText->outlineWidth = 8.f;
}

}  // namespace content
