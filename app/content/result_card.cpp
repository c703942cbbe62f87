#include "app/content/result_card.h"

#include <string>

#include "app/content/ui_parts.h"

using engine::Color;
using engine::GameObject;
using engine::Vec2;

namespace content {

namespace {

// Placed from the top centre of the card.
GameObject* Placed(engine::Scene& scene, engine::Transform* card, const std::string& name, Vec2 position, Vec2 size) {
  return Element(scene, card, name, {0.5f, 1.f}, position, size);
}

engine::Image* Star(GameObject* go) {
  engine::Image* img = Fill(go, StarUnlit());
  img->shape = engine::Image::Shape::Star;
  return img;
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
    hud.stars[i] =
        Star(Placed(scene, card, "Star" + std::to_string(i + 1), {x, i == 1 ? -235.f : -255.f}, {size, size}));
  }
  for (int i = 0; i < 3; ++i) {
    const float y = -455.f - static_cast<float>(i) * 62.f;
    hud.ruleStars[i] = Star(Placed(scene, card, "RuleStar" + std::to_string(i + 1), {-340.f, y}, {56.f, 56.f}));
    hud.ruleTexts[i] = Label(Placed(scene, card, "Rule" + std::to_string(i + 1), {40.f, y}, {680.f, 56.f}), "", 40.f,
                             kInk, engine::TextAnchor::MiddleLeft);
  }
  hud.successCoins = Label(Placed(scene, card, "Coins", {0.f, -640.f}, {800.f, 70.f}), "", 54.f, kCoinInk);
  hud.failureCoins =
      Label(Placed(scene, &failure.transform(), "Coins", {0.f, -560.f}, {800.f, 70.f}), "", 54.f, kCoinInk);
  // Over the scene at the top right where the pause button stands during play: white with the HUD's outline.
  GameObject* wallet =
      Element(scene, success.transform().Parent(), "Wallet", {1.f, 1.f}, {-50.f, -60.f}, {400.f, 90.f});
  hud.walletText = Label(wallet, "", 56.f, kWhite, engine::TextAnchor::MiddleRight);
  hud.walletText->outlineColor = kInk;
  hud.walletText->outlineWidth = 8.f;
}

}  // namespace content
