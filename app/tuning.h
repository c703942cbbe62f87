#pragma once
// Every value the game's scene sets on its components, with the defaults the game ships with.
// `jellyrun --tuning FILE` overrides any of them from a JSON object of the same names.
#include <string>

#include <nlohmann/json_fwd.hpp>

struct Tuning {
  // Blob run (Player).
  float forwardSpeed = 7.f;
  float horizontalSpeed = 9.f;
  float maxHorizontalOffset = 1.7f;
  float horizontalKof = 3.4f;  // twice maxHorizontalOffset: the blob stays under the finger
  float verticalKof = 1.6f;
  float rotareKof = 60.f;
  float maxRotare = 25.f;
  float speedRotare = 5.f;
  float ratioKof = 0.35f;
  float volumeSpeed = 6.f;
  float speedCameraRotate = 120.f;
  float speedCameraMove = 3.f;
  int distanceCamera = 6;
  float pieceVolume = 0.1f;     // every piece's share of the blob's volume
  float pieceFlightTime = 0.25f;

  // Road (GenerateLevel).
  int minCountSegment = 3;
  int maxCountSegment = 6;
  int minCountForwardInTurn = 2;
  int maxCountForwardInTurn = 4;
  int countGroup = 7;
  // At least one pickup per obstacle group: with pickups off, obstacles may stand abreast in
  // every lane at one distance, a row no blob can pass.
  int minCountJelly = 1;
  int maxCountJelly = 3;
  float pieceLength = 10.f;
  float downhillDrop = 2.4f;

  // Fairness and difficulty by level number: each "...Start" value holds at level 1 and
  // moves in even steps to its "...End" value, reached at level rampLevels and kept after.
  // forwardSpeed and countGroup above are the start values of the speed and the group count.
  float firstObstacleTime = 3.5f;  // seconds of running before the first obstacle row
  int rampLevels = 30;
  float rampCurve = 0.6f;  // the ramp's share at level n is ((n - 1) / (rampLevels - 1)) ^ rampCurve
  float forwardSpeedEnd = 13.5f;
  int countGroupEnd = 16;
  float enemySpacingStart = 1.f;  // scale of the steps between obstacle rows
  float enemySpacingEnd = 0.47f;
  int pairThresholdStart = 5;      // a row of two or more when a draw from 0 to 10 exceeds it
  int pairThresholdEnd = 0;
  float gateSpacingStart = 12.f;   // units between gates
  float gateSpacingEnd = 8.f;

  // Hits (Player). A contact takes at most hitMaxShare of the blob's pieces, only the pieces
  // that touched (with hitCostGrowsWithVolume a piece costs more on a bigger blob); then for
  // hitGraceSeconds hits cost nothing. assets/tuning/classic.json sets the rules of the
  // original game: one hit takes the piece with the pieces of its child slots, no share or
  // grace, and every try of a level gets a new road.
  float hitGraceSeconds = 0.25f;
  float hitMaxShare = 0.6f;
  bool hitTakesChildren = false;
  bool hitCostGrowsWithVolume = true;
  // A level played again after a failure or a restart keeps its road.
  bool sameRoadOnRetry = true;

  // Stars and coins of a level: the second star for losing at most starMaxLosses pieces, the
  // third for every gate clean and starPickupShare of the pickups caught.
  int starMaxLosses = 2;
  float starPickupShare = 0.5f;
  int coinsPerWin = 10;
  int coinsPerStar = 5;

  // Gates (EnemyFrame).
  float gateOffset = 0.18f;
  float gateEffectTime = 0.6f;
  float gateScaleKof = 0.6f;

  // Blob surface (metaball seed).
  float gridSize = 0.09f;
  float powerThreshold = 0.15f;

  // Overrides the named members present in `json`; unknown names (the message lists the known
  // ones), wrong types and values no level can be finished with (a forward speed, piece length
  // or grid size of 0 or less) are errors (engine::Error with the member's name), and leave
  // every value as it was.
  void Apply(const nlohmann::json& json);
  // Reads and applies a JSON file; engine::Error on an unreadable or malformed file.
  void ApplyFile(const std::string& path);
};
