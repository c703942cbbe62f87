/*
 * Builds the shop's opening button and its hidden overlay card, and hands back pointers to the
 * parts that change later. The wallet, price and message labels start empty, since their text
 * depends on the player's progress. Rows come from the skin list, so a new skin needs no layout
 * code here.
 */
#include "app/content/shop_panel.h"

#include <string>

#include "app/content/ui_parts.h"

using engine::Color;
using engine::GameObject;
using engine::Vec2;

namespace content {

namespace {

const Color kShopPanel{1.f, 1.f, 1.f, 0.96f};

}  // namespace

ShopUi BuildShop(engine::Scene& scene, engine::Transform* root) {
  ShopUi ui;
  // The button beside the wallet, bottom left of the start screen, clear of "Tap to play".
  GameObject* open = Element(scene, root, "ShopButton", {0.f, 0.f}, {60.f, 200.f}, {300.f, 130.f});
  // A corner of 65 is half the button's height of 130, which rounds both ends fully.
  Fill(open, kDeepPink, 65.f);
  Label(Stretched(scene, &open->transform(), "Caption"), "Shop", 60.f, kWhite);
  ui.open = open->AddComponent<engine::Button>();

  // The overlay is a sibling of the opening button, not its parent, so hiding the panel leaves
  // that button alone.
  GameObject* overlay = Stretched(scene, root, "Shop");
  Fill(overlay, Color{0.16f, 0.09f, 0.24f, 0.55f});
  overlay->AddComponent<engine::Button>();  // takes every touch, so nothing reaches the drag pad
  const float rowHeight = 150.f;
  // The card grows with the list: six skins give 420 + 6 * 150 = 1320 units.
  const float cardHeight = 420.f + rowHeight * static_cast<float>(Skins().size());
  GameObject* card = Element(scene, &overlay->transform(), "Card", {0.5f, 0.5f}, {0.f, 0.f}, {900.f, cardHeight});
  Fill(card, kShopPanel, 60.f);
  Label(Element(scene, &card->transform(), "Title", {0.5f, 1.f}, {0.f, -40.f}, {800.f, 110.f}), "Jelly shop", 84.f,
        kDeepPink);
  ui.wallet = Label(Element(scene, &card->transform(), "Wallet", {0.5f, 1.f}, {0.f, -150.f}, {800.f, 70.f}), "", 48.f,
                    kCoinInk);
  for (size_t i = 0; i < Skins().size(); ++i) {
    const Skin& skin = Skins()[i];
    // Measured from the card's top to the row's top edge: row 0 sits at -240, row 1 at -390. Rows
    // are 130 tall, leaving 20 between them.
    const float y = -240.f - rowHeight * static_cast<float>(i);
    GameObject* row = Element(scene, &card->transform(), "Skin " + skin.title, {0.5f, 1.f}, {0.f, y}, {820.f, 130.f});
    ShopUi::Row r;
    r.background = Fill(row, Color{0.95f, 0.93f, 0.98f, 1.f}, 40.f);
    // The swatch: the skin's first colours side by side as round drops.
    for (size_t k = 0; k < 3 && k < skin.palette.size(); ++k) {
      // Drops are 86 wide but step by 62, so neighbours overlap by 24; the third ends at 30 + 124
      // + 86 = 240, just before the name at 250.
      GameObject* drop = Element(scene, &row->transform(), "Drop", {0.f, 0.5f},
                                 {30.f + 62.f * static_cast<float>(k), 0.f}, {86.f, 86.f});
      Fill(drop, skin.palette[k], 43.f);
    }
    r.name = Label(Element(scene, &row->transform(), "Name", {0.f, 0.5f}, {250.f, 0.f}, {300.f, 100.f}), skin.title,
                   52.f, kInk, engine::TextAnchor::MiddleLeft);
    r.price = Label(Element(scene, &row->transform(), "Price", {1.f, 0.5f}, {-30.f, 0.f}, {290.f, 100.f}), "", 46.f,
                    kInk, engine::TextAnchor::MiddleRight);
    r.button = row->AddComponent<engine::Button>();
    // Pushed in list order, so a row's index is also its skin's index.
    ui.rows.push_back(r);
  }
  ui.message =
      Label(Element(scene, &card->transform(), "Message", {0.5f, 0.f}, {0.f, 170.f}, {800.f, 60.f}), "", 40.f, kInk);
  GameObject* close = Element(scene, &card->transform(), "Close", {0.5f, 0.f}, {0.f, 40.f}, {420.f, 120.f});
  Fill(close, kInk, 60.f);
  Label(Stretched(scene, &close->transform(), "Caption"), "Done", 56.f, kWhite);
  ui.close = close->AddComponent<engine::Button>();
  overlay->SetActive(false);
  ui.panel = overlay;
  return ui;
}

}  // namespace content
