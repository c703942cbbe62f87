/*
 * Sells skins and dresses the blob across two records: the coins are in SaveSystem's save, the
 * owned and worn skins in ProgressStore. Choose pays, records the choice, then has Dress and
 * Refresh bring the blob and the rows in line with it. LateUpdate ties the panel and its open
 * button to the wait before a level.
 */
#include "app/scene/shop.h"

#include <fmt/format.h>

#include "engine/core/scene.h"
#include "game/convert_format.h"
#include "game/game_logic.h"
#include "game/progress_store.h"
#include "game/save_system.h"
#include "player/player.h"

namespace {

const engine::Color kWornRow{1.f, 0.88f, 0.93f, 1.f};
const engine::Color kRow{0.95f, 0.93f, 0.98f, 1.f};

int Money() { return SaveSystem::ins ? SaveSystem::ins->save.money : 0; }

std::string Coins(int n) {
  return fmt::format("{} {}", ConvertFormat::Money(static_cast<float>(n)), n == 1 ? "coin" : "coins");
}

}  // namespace

void Shop::Connect() {
  ui.open->onClick.Add([this] { Open(); });
  ui.close->onClick.Add([this] { Close(); });
  // A row's index is also its index in Skins(), here and in Refresh, so both lists have to keep
  // the same order.
  for (size_t i = 0; i < ui.rows.size(); ++i) ui.rows[i].button->onClick.Add([this, i] { Choose(i); });
}

void Shop::Start() { Dress(); }

const std::string& Shop::Worn() const {
  // Static, so that the returned reference stays valid when there is no store.
  static const std::string none;
  return ProgressStore::ins ? ProgressStore::ins->progress.skin : none;
}

void Shop::Dress() {
  if (game->player->playerMat) content::ApplySkin(content::SkinNamed(Worn()), *game->player, *game->player->playerMat);
}

bool Shop::IsOpen() const { return ui.panel->ActiveSelf(); }

void Shop::Open() {
  if (game->gameLogic->isGame || game->gameLogic->IsOne()) return;  // only before the level starts
  ui.message->text = "";
  ui.panel->SetActive(true);
  // The wallet and prices are not watched for changes, so they are redrawn at each opening.
  Refresh();
}

void Shop::Close() { ui.panel->SetActive(false); }

Shop::Pick Shop::Choose(size_t index) {
  const content::Skin& skin = content::Skins().at(index);
  ProgressStore* store = ProgressStore::ins;
  // Without a store the choice could not be kept, so it is refused before any coins are taken.
  if (!store) return Pick::TooDear;
  PlayerProgress& progress = store->progress;
  // The free skin is worn under the empty name, as a fresh record has it.
  const std::string name = index == 0 ? std::string() : skin.name;
  Pick pick = Pick::Worn;
  if (!progress.Owns(name)) {
    // Nothing has changed yet at this point: with 30 coins and a price of 50 the message asks for
    // 20 more and the call ends.
    if (Money() < skin.price) {
      ui.message->text = fmt::format("{} more for {}", Coins(skin.price - Money()), skin.title);
      return Pick::TooDear;
    }
    // SaveSystem::ins needs no test for a price above 0: Money() is 0 without it, so the check
    // above has already refused.
    SaveSystem::ins->save.money -= skin.price;
    SaveSystem::ins->SaveJson();
    progress.skins.push_back(name);
    pick = Pick::Bought;
  }
  progress.skin = name;
  store->Save();
  ui.message->text = pick == Pick::Bought ? fmt::format("{} is yours!", skin.title) : "";
  // Has to follow the change of progress.skin, which Dress reads through Worn().
  Dress();
  Refresh();
  return pick;
}

void Shop::Refresh() {
  ui.wallet->text = "You have " + Coins(Money());
  const PlayerProgress* progress = ProgressStore::ins ? &ProgressStore::ins->progress : nullptr;
  for (size_t i = 0; i < ui.rows.size(); ++i) {
    const content::Skin& skin = content::Skins()[i];
    const std::string name = i == 0 ? std::string() : skin.name;
    const bool worn = progress && progress->skin == name;
    // Without a store no row is worn and each one reads "Wear", with no price.
    const bool owned = !progress || progress->Owns(name);
    ui.rows[i].price->text = worn ? "Wearing" : owned ? "Wear" : Coins(skin.price);
    ui.rows[i].background->color = worn ? kWornRow : kRow;
  }
}

void Shop::LateUpdate() {
  const GameLogic& logic = *game->gameLogic;
  const bool waiting = !logic.isGame && !logic.IsOne();
  if (!waiting && IsOpen()) Close();
  ui.open->gameObject().SetActive(waiting && !IsOpen());
}
