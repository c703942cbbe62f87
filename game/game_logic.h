#pragma once
// The game flow controller: runs the cycle of a level. It keeps the level number in the
// progress store, shows it, has the level generator build each road and hands its points to
// the player, starts the level at the first touch, ends it when the player reports the
// result, reports starts and ends to analytics, and moves on after a success.
//
// States: Waiting (isGame false, isOne false) -> OnDown -> Playing (true, true) ->
// EndLevel -> Ended (false, true) -> GenerateLevel -> Waiting. EndLevel and Transition1 act
// in any state; GenerateLevel may be called in any state.
#include <cstdint>
#include <string>

#include "engine/anim/animator.h"
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/ui/text.h"

class GenerateLevel;
class Player;

class GameLogic : public engine::Component {
 public:
  // Set by the scene.
  engine::Animator* menuAnim = nullptr;  // triggers "Game", "Success", "Failure"
  engine::Text* levelText = nullptr;     // shows "Level N"
  ::GenerateLevel* generateLevel = nullptr;
  Player* player = nullptr;
  engine::Animator* transition1 = nullptr;  // trigger "Play"
  // True from the start of a level until its end.
  bool isGame = false;
  // Fires with the current level number just before each road is built, so the scene can
  // set the values of that level (its difficulty) on the generator and the blob.
  engine::Event<int> onGenerate;
  // When true, a level played again (after a failure or a restart) gets the road it had
  // before, so the player can learn the stretch that beat them; a new level number always
  // gets a new road. When false every road is drawn anew.
  bool sameRoadOnRetry = true;

  // The level number lives in the progress store's record. Setting a different value saves
  // the record at once; every set refreshes the label.
  int Level() const;
  void SetLevel(int value);

  void Awake() override;
  void Start() override;

  // Builds a new road and initialises the player on it; back to waiting for the first touch.
  void GenerateLevel();
  // The steering input's touch-down: starts the level once.
  void OnDown();
  void StartLevel();
  // The player's end of the level: true when the blob reached the finish.
  void EndLevel(bool result);
  // The user continues after a result: plays the transition and, after a success, moves on.
  void Transition1();
  // The user gives up the level in play (pause menu): it counts as failed for analytics,
  // the blob stops, and the transition builds a new road for the same level number.
  void RestartLevel();

  // Read access for tests and the HUD.
  bool IsOne() const { return isOne; }
  bool LastResult() const { return type; }

 private:
  bool type = false;   // result of the last ended level
  bool isOne = false;  // the current level has been started
  // The random seed of the current road and the level it was drawn for.
  uint64_t roadSeed_ = 0;
  int roadLevel_ = 0;
  bool hasRoad_ = false;
  bool newRoad_ = true;  // the next road is for a level won or not yet played
};
