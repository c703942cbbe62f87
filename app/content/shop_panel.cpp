#include "app/content/shop_panel.h"

#include <string>

#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

using engine::Color;
using engine::GameObject;
using engine::Vec2;

namespace content {

namespace {

const Color kInk{0.30f, 0.18f, 0.42f, 1.f};
const Color kDeepPink{0.80f, 0.18f, 0.42f, 1.f};
const Color kPanel{1.f, 1.f, 1.f, 0.96f};

GameObject* Placed(engine::Scene& scene, engine::Transform* parent, const std::string& name, Vec2 anchor, Vec2 position,
                   Vec2 size) {
  GameObject* go = scene.CreateObject(name, parent);
  auto* rect = go->AddComponent<engine::RectTransform>();
  rect->anchorMin = rect->anchorMax = rect->pivot = anchor;
  rect->anchoredPosition = position;
  rect->sizeDelta = size;
  return go;
}

engine::Image* Fill(GameObject* go, const Color& color, float corner) {
  auto* img = go->AddComponent<engine::Image>();
  img->color = color;
  img->cornerRadius = corner;
  return img;
}

engine::Text* Label(GameObject* go, const std::string& text, float size, const Color& color,
                    engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
  auto* t = go->AddComponent<engine::Text>();
  t->text = text;
  t->fontSize = size;
  t->color = color;
  t->alignment = align;
  return t;
}

GameObject* Stretched(engine::Scene& scene, engine::Transform* parent, const std::string& name) {
  GameObject* go = scene.CreateObject(name, parent);
  go->AddComponent<engine::RectTransform>()->StretchToParent();
  return go;
}

}  // namespace

ShopUi BuildShop(engine::Scene& scene, engine::Transform* root) {
  ShopUi ui;
  // The button beside the wallet, bottom left of the start screen, clear of "Tap to play".
  GameObject* open = Placed(scene, root, "ShopButton", {0.f, 0.f}, {60.f, 200.f}, {300.f, 130.f});
  Fill(open, kDeepPink, 65.f);
  Label(Stretched(scene, &open->transform(), "Caption"), "Shop", 60.f, Color{1.f, 1.f, 1.f, 1.f});
  ui.open = open->AddComponent<engine::Button>();

  GameObject* overlay = Stretched(scene, root, "Shop");
  Fill(overlay, Color{0.16f, 0.09f, 0.24f, 0.55f}, 0.f);
  overlay->AddComponent<engine::Button>();  // takes every touch, so nothing reaches the drag pad
  const float rowHeight = 150.f;
  const float cardHeight = 420.f + rowHeight * static_cast<float>(Skins().size());
  GameObject* card = Placed(scene, &overlay->transform(), "Card", {0.5f, 0.5f}, {0.f, 0.f}, {900.f, cardHeight});
  Fill(card, kPanel, 60.f);
  Label(Placed(scene, &card->transform(), "Title", {0.5f, 1.f}, {0.f, -40.f}, {800.f, 110.f}), "Jelly shop", 84.f,
        kDeepPink);
  ui.wallet = Label(Placed(scene, &card->transform(), "Wallet", {0.5f, 1.f}, {0.f, -150.f}, {800.f, 70.f}), "", 48.f,
                    Color{0.55f, 0.33f, 0.f, 1.f});
  for (size_t i = 0; i < Skins().size(); ++i) {
    const Skin& skin = Skins()[i];
    const float y = -240.f - rowHeight * static_cast<float>(i);
    GameObject* row = Placed(scene, &card->transform(), "Skin " + skin.title, {0.5f, 1.f}, {0.f, y}, {820.f, 130.f});
    ShopUi::Row r;
    r.background = Fill(row, Color{0.95f, 0.93f, 0.98f, 1.f}, 40.f);
    // The swatch: the skin's first colours side by side as round drops.
    for (size_t k = 0; k < 3 && k < skin.palette.size(); ++k) {
      GameObject* drop = Placed(scene, &row->transform(), "Drop", {0.f, 0.5f}, {30.f + 62.f * static_cast<float>(k), 0.f},
                                {86.f, 86.f});
      Fill(drop, skin.palette[k], 43.f);
    }
    r.name = Label(Placed(scene, &row->transform(), "Name", {0.f, 0.5f}, {250.f, 0.f}, {300.f, 100.f}), skin.title, 52.f,
                   kInk, engine::TextAnchor::MiddleLeft);
    r.price = Label(Placed(scene, &row->transform(), "Price", {1.f, 0.5f}, {-30.f, 0.f}, {290.f, 100.f}), "", 46.f,
                    kInk, engine::TextAnchor::MiddleRight);
    r.button = row->AddComponent<engine::Button>();
    ui.rows.push_back(r);
  }
  ui.message = Label(Placed(scene, &card->transform(), "Message", {0.5f, 0.f}, {0.f, 170.f}, {800.f, 60.f}), "", 40.f,
                     kInk);
  GameObject* close = Placed(scene, &card->transform(), "Close", {0.5f, 0.f}, {0.f, 40.f}, {420.f, 120.f});
  Fill(close, kInk, 60.f);
  Label(Stretched(scene, &close->transform(), "Caption"), "Done", 56.f, Color{1.f, 1.f, 1.f, 1.f});
  ui.close = close->AddComponent<engine::Button>();
  overlay->SetActive(false);
  ui.panel = overlay;
  return ui;
}

}  // namespace content
