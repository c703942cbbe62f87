#pragma once
// The jelly shop: reached from the start screen, it sells the skins for coins (the money of
// the level record) and dresses the blob in the chosen one. Owned skins and the choice are
// kept in the second progress record; the blob wears the chosen skin from the first frame.
#include "app/content/shop_panel.h"
#include "app/scene/game_scene.h"
#include "engine/core/component.h"

class Shop : public engine::Component {
 public:
  GameScene* game = nullptr;
  content::ShopUi ui;

  enum class Pick { Bought, Worn, TooDear };

  // Connects the buttons; call once the scene is built.
  void Connect();
  void Start() override;
  void LateUpdate() override;

  void Open();
  void Close();
  bool IsOpen() const;
  // A tap on skin `index` of Skins(): buys it when it is not owned and the coins suffice (and
  // wears it), wears it when owned; refuses, changing nothing, when the coins fall short.
  Pick Choose(size_t index);
  const std::string& Worn() const;

 private:
  void Refresh();
  void Dress();
};
