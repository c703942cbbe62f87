#pragma once
// Keeps a record of every ended level (for --report and --levels): number, result, time,
// pieces lost and picked up, gates entered and passed, and the blob's volume at the end.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "app/scene/blob_shape_meter.h"
#include "app/scene/game_scene.h"
#include "engine/core/component.h"

struct LevelRecord {
  int level = 0;
  bool success = false;
  double seconds = 0.0;
  int piecesLost = 0;
  double firstLossSeconds = -1.0;  // run time of the first lost piece; -1: none
  int pickups = 0;
  int gatesEntered = 0;
  int gatesPassed = 0;
  float volume = 0.f;
  float distance = 0.f;
  float trackLength = 0.f;
  // What the player earned and did: stars (0 for a lost level), coins, perfect gates, near
  // misses, and the contacts that cost pieces.
  int stars = 0;
  int coins = 0;
  int perfectGates = 0;
  int nearMisses = 0;
  int contacts = 0;
  int gates = 0;          // gates on the road
  int pickupsPlaced = 0;  // pickups on the road at the start
  // How much the blob read as one jelly over the level; only with a shape meter.
  std::optional<BlobShapeFigures> blobShape;
};

class LevelReport : public engine::Component {
 public:
  GameScene* game = nullptr;
  // Adds the blob's shape figures to every level when set; restarted at each level's start.
  BlobShapeMeter* shapeMeter = nullptr;
  std::vector<LevelRecord> levels;
  // Called after every ended level with the number of levels ended so far.
  std::function<void(int)> onLevelEnded;

  // Connects to the game's events; call once the scene is built.
  void Connect();
  void LateUpdate() override;
  nlohmann::json ToJson() const;
  // Writes the report; false with `error` set when the file cannot be written.
  bool Write(const std::string& path, std::string& error) const;
  // Counted for every piece the running blob lost (the scene connects it).
  void CountLoss();

 private:
  void End(bool success);
  LevelRecord current_;
  double startedAt_ = 0.0;
  bool wasGame_ = false;
  std::vector<bool> effectSeen_;
};
