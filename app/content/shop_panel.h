#pragma once
// The jelly shop's screens: a round button on the start screen, and a card listing every skin
// with a swatch of its colours, its name and its price (or whether it is owned or worn). The
// shop component fills in the texts and answers the buttons.
#include <vector>

#include "app/content/skins.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace content {

struct ShopUi {
  engine::Button* open = nullptr;
  engine::GameObject* panel = nullptr;  // the whole-screen overlay with the card
  engine::Button* close = nullptr;
  engine::Text* wallet = nullptr;
  engine::Text* message = nullptr;  // "Not enough coins" and the like
  struct Row {
    engine::Button* button = nullptr;
    engine::Image* background = nullptr;
    engine::Text* name = nullptr;
    engine::Text* price = nullptr;
  };
  std::vector<Row> rows;  // one per skin, in the order of Skins()
};

// Builds the shop under the HUD's root, above the menu and below the transition.
ShopUi BuildShop(engine::Scene& scene, engine::Transform* root);

}  // namespace content
