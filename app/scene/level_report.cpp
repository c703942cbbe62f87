/*
 * Gathers one record per played level and writes the list as JSON. Event handlers and LateUpdate
 * fill current_ during play; the end event completes it, appends a copy to levels and then calls
 * onLevelEnded. A level's start is found by watching isGame turn true in LateUpdate, which clears
 * the counts. CountLoss has to be called from outside, and Connect must come after the scoring and
 * skill handlers are connected, because End reads their results.
 */
#include "app/scene/level_report.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "app/scene/level_scoring.h"
#include "app/scene/skill_feedback.h"
#include "engine/core/scene.h"
#include "game/game_logic.h"
#include "game/progress_store.h"
#include "game/save_system.h"
#include "level/generate_level.h"
#include "player/player.h"

void LevelReport::Connect() {
  game->player->onEndLevel.Add([this](bool success) { End(success); });
  game->player->onRemoveJelly.Add([this](Jelly*) {
    if (game->gameLogic->isGame) ++current_.pickups;
  });
}

void LevelReport::LateUpdate() {
  GameLogic& logic = *game->gameLogic;
  // Only the change to play resets the record. The flags are sized to the gates present at that
  // moment, which is why the loop below checks both sizes.
  if (logic.isGame && !wasGame_) {
    current_ = LevelRecord{};
    current_.level = logic.Level();
    startedAt_ = time().time;
    if (shapeMeter) shapeMeter->Reset();
    effectSeen_.assign(game->generateLevel->GameEnemyFrame().size(), false);
  }
  wasGame_ = logic.isGame;
  // A gate counts as passed when its pass effect starts.
  const auto& gates = game->generateLevel->GameEnemyFrame();
  for (size_t i = 0; i < gates.size() && i < effectSeen_.size(); ++i) {
    const EnemyFrame* gate = gates[i].Get();
    // The effect can last several frames; the flag makes each gate count once.
    if (gate && gate->IsAnimEffect() && !effectSeen_[i]) {
      effectSeen_[i] = true;
      ++current_.gatesPassed;
    }
  }
}

// The time is taken before the count rises, since a count of zero marks the first loss. A level
// begun at 12.0 with its first loss at 15.5 records 3.5. A loss outside play is counted but sets
// no time.
void LevelReport::CountLoss() {
  if (current_.piecesLost == 0 && game->gameLogic->isGame) current_.firstLossSeconds = time().time - startedAt_;
  ++current_.piecesLost;
}

void LevelReport::End(bool success) {
  const Player& player = *game->player;
  current_.success = success;
  current_.seconds = time().time - startedAt_;
  current_.volume = player.Volume();
  current_.distance = player.followPoint.distance;
  current_.trackLength = player.interpolation ? player.interpolation->Length() : 0.f;
  if (shapeMeter) current_.blobShape = shapeMeter->figures;
  // The scoring and the skill counts answered this end before the report (their handlers
  // were connected first).
  if (game->scoring && game->scoring->Scored()) {
    current_.stars = game->scoring->LastScore().stars;
    current_.coins = game->scoring->LastScore().coins;
    current_.gates = game->scoring->LastOutcome().gates;
    current_.pickupsPlaced = game->scoring->LastOutcome().pickupsPlaced;
  }
  if (game->skill) {
    current_.perfectGates = game->skill->PerfectGates();
    current_.nearMisses = game->skill->NearMisses();
  }
  current_.contacts = player.Contacts();
  // Entered gates are counted once, at the end, from their inactive state, while gatesPassed was
  // gathered frame by frame.
  current_.gatesEntered = 0;
  for (const auto& ref : game->generateLevel->GameEnemyFrame())
    if (const EnemyFrame* gate = ref.Get(); gate && !gate->isActive) ++current_.gatesEntered;
  // Appended before the callback, so the number passed on includes this level. current_ keeps its
  // values until the next level starts.
  levels.push_back(current_);
  if (onLevelEnded) onLevelEnded(static_cast<int>(levels.size()));
}

nlohmann::json LevelReport::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const LevelRecord& r : levels) {
    nlohmann::json level = {{"level", r.level},
                            {"result", r.success ? "complete" : "fail"},
                            {"seconds", r.seconds},
                            {"piecesLost", r.piecesLost},
                            {"firstLossSeconds", r.firstLossSeconds},
                            {"pickups", r.pickups},
                            {"gatesEntered", r.gatesEntered},
                            {"gatesPassed", r.gatesPassed},
                            {"volume", r.volume},
                            {"distance", r.distance},
                            {"trackLength", r.trackLength},
                            {"stars", r.stars},
                            {"coins", r.coins},
                            {"perfectGates", r.perfectGates},
                            {"nearMisses", r.nearMisses},
                            {"contacts", r.contacts},
                            {"gates", r.gates},
                            {"pickupsPlaced", r.pickupsPlaced}};
    // The key is left out when no shape meter was set, so readers must not expect it in every
    // level.
    if (r.blobShape) level["blobShape"] = r.blobShape->ToJson();
    list.push_back(std::move(level));
  }
  // False when a save of the progress wrote nothing during the run (an unwritable data folder).
  const bool saved = !game || ((!game->saveSystem || game->saveSystem->SaveFailures() == 0) &&
                               (!game->progressStore || game->progressStore->SaveFailures() == 0));
  // The nested pairs become a JSON object because each starts with a string. A missing game or
  // store counts as saved.
  return {{"levels", list}, {"saved", saved}};
}

bool LevelReport::Write(const std::string& path, std::string& error) const {
  std::ofstream out(path, std::ios::trunc);
  if (!out) {
    error = "cannot write the report to " + path;
    return false;
  }
  out << ToJson().dump(2) << "\n";
  // Output is buffered, so a full disk may show only at the flush; without it the check below
  // could pass on a failed write.
  out.flush();
  if (!out) {
    error = "cannot write the report to " + path;
    return false;
  }
  return true;
}
