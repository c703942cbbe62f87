#pragma once
// Every tuning value of the game, one row each: its name (the member of Tuning and the key of
// a `--tuning` file), type, default, the values it may take, and where it applies:
//   Onto(&Component::member)   copied onto that member when the object is built (CopyTuning);
//   StartOf(&Component::member) its value at level 1: the level's value of a ramp goes there
//                               before every level (DifficultyForLevel, ApplyDifficulty);
//   Read("who")                 read where the scene is built or the ramp computed.
// A component's own default for an Onto or StartOf member is the default here (a test holds
// them to it). Adding a value is adding its row, and, when it applies to a component, nothing else.
//
// Bounds: Any(), Above(x) (greater than x), AtLeast(x), AboveUpTo(x, y) (above x, at most y),
// Between(x, y) (x to y, both included). Every count and length is bounded so that a level
// with all of them at their bounds is still built in about two seconds with little memory, and
// the speeds and the steering reach so that a level can be played to its end.
//
// The `where` column is only compiled where CopyTuning is (app/tuning_copy.cpp): the code
// that reads just the names and values (a tuning file check) needs no component.
#define JELLYRUN_TUNING_VALUES(X)                                                                            \
  /* Blob run (Player). */                                                                                   \
  X(forwardSpeed, float, 7.f, Between(1.f, 40.f), StartOf(&Player::forwardSpeed))                            \
  X(horizontalSpeed, float, 9.f, Between(0.5f, 100.f), Onto(&Player::horizontalSpeed))                       \
  X(maxHorizontalOffset, float, 1.7f, Between(0.5f, 5.f), Onto(&Player::maxHorizontalOffset))                \
  /* twice maxHorizontalOffset: the blob stays under the finger */                                           \
  X(horizontalKof, float, 3.4f, Any(), Onto(&Player::horizontalKof))                                         \
  X(verticalKof, float, 1.6f, Any(), Onto(&Player::verticalKof))                                             \
  X(rotareKof, float, 60.f, Any(), Onto(&Player::rotareKof))                                                 \
  X(maxRotare, float, 25.f, Any(), Onto(&Player::maxRotare))                                                 \
  X(speedRotare, float, 5.f, Between(0.f, 100.f), Onto(&Player::speedRotare))                                \
  X(ratioKof, float, 0.35f, Any(), Onto(&Player::ratioKof))                                                  \
  X(volumeSpeed, float, 6.f, Between(0.1f, 100.f), Onto(&Player::volumeSpeed))                               \
  X(speedCameraRotate, float, 120.f, Between(1.f, 3600.f), Onto(&Player::speedCameraRotate))                 \
  X(speedCameraMove, float, 3.f, Between(0.1f, 100.f), Onto(&Player::speedCameraMove))                       \
  X(distanceCamera, int, 6, Between(1, 30), Onto(&Player::distanceCamera))                                   \
  /* every piece's share of the blob's volume */                                                             \
  X(pieceVolume, float, 0.1f, AboveUpTo(0.f, 1.f), Onto(&Jelly::volume))                                     \
  X(pieceFlightTime, float, 0.25f, Between(0.f, 10.f), Onto(&Jelly::timeAnim))                               \
                                                                                                             \
  /* Road (GenerateLevel). At least one pickup per obstacle group: with pickups off, obstacles               \
     may stand abreast in every lane at one distance, a row no blob can pass. */                             \
  X(minCountSegment, int, 3, Between(1, 12), Onto(&GenerateLevel::minCountSegment))                          \
  X(maxCountSegment, int, 6, Between(1, 12), Onto(&GenerateLevel::maxCountSegment))                          \
  X(minCountForwardInTurn, int, 2, Between(0, 12), Onto(&GenerateLevel::minCountForwardInTurn))              \
  X(maxCountForwardInTurn, int, 4, Between(0, 12), Onto(&GenerateLevel::maxCountForwardInTurn))              \
  X(countGroup, int, 7, Between(0, 20), StartOf(&GenerateLevel::countGroup))                                 \
  X(minCountJelly, int, 1, Between(0, 10), Onto(&GenerateLevel::minCountJelly))                              \
  X(maxCountJelly, int, 3, Between(0, 10), Onto(&GenerateLevel::maxCountJelly))                              \
  X(pieceLength, float, 10.f, Between(5.f, 30.f), Read("the road pieces (MakeRoadSegments)"))                \
  X(downhillDrop, float, 2.4f, Between(0.f, 10.f), Read("the road pieces (MakeRoadSegments)"))               \
                                                                                                             \
  /* Fairness and difficulty by level number: each start value (forwardSpeed, countGroup and the             \
     "...Start" values) holds at level 1 and moves in even steps to its "...End" value, reached at           \
     level rampLevels and kept after, every value moving continuously (a whole-number value between          \
     two numbers is drawn as one or the other with the road). */                                             \
  /* seconds of running before the first obstacle row */                                                     \
  X(firstObstacleTime, float, 3.5f, Between(0.f, 30.f), Read("the first obstacle row (DifficultyForLevel)")) \
  X(rampLevels, int, 30, Between(1, kHighestLevel), Read("the ramp (DifficultyForLevel)"))                   \
  /* the ramp's share at level n is ((n - 1) / (rampLevels - 1)) ^ rampCurve: below 1 it climbs */           \
  /* faster early on and adds less on top of an already hard game */                                         \
  X(rampCurve, float, 0.5f, AboveUpTo(0.f, 4.f), Read("the ramp (DifficultyForLevel)"))                      \
  X(forwardSpeedEnd, float, 12.f, Between(1.f, 40.f), Read("the ramp (DifficultyForLevel)"))                 \
  X(countGroupEnd, int, 14, Between(0, 20), Read("the ramp (DifficultyForLevel)"))                           \
  /* scale of the steps between obstacle rows: a beginner meets close rows at a low speed, and               \
     later the speed carries the ramp, so the time from row to row still shrinks */                          \
  X(enemySpacingStart, float, 0.55f, Between(0.4f, 10.f), StartOf(&GenerateLevel::enemySpacing))             \
  X(enemySpacingEnd, float, 0.65f, Between(0.4f, 10.f), Read("the ramp (DifficultyForLevel)"))               \
  /* a row of two or more when a draw from 0 to 10 exceeds it */                                             \
  X(pairThresholdStart, float, 5.f, Between(-1.f, 10.f), StartOf(&GenerateLevel::pairThreshold))             \
  X(pairThresholdEnd, float, 1.5f, Between(-1.f, 10.f), Read("the ramp (DifficultyForLevel)"))               \
  /* units between gates */                                                                                  \
  X(gateSpacingStart, float, 12.f, Between(2.f, 100.f), StartOf(&GenerateLevel::gateSpacing))                \
  X(gateSpacingEnd, float, 8.f, Between(2.f, 100.f), Read("the ramp (DifficultyForLevel)"))                  \
                                                                                                             \
  /* Hits (Player). A contact takes at most hitMaxShare of the blob's pieces, only the pieces that           \
     touched (costing more on a bigger blob with hitCostGrowsWithVolume); then for hitGraceSeconds           \
     hits cost nothing. assets/tuning/classic.json sets the rules of the original game: one hit              \
     takes the piece with the pieces of its child slots, no share or grace, no ramp, and every try           \
     of a level gets a new road. */                                                                          \
  X(hitGraceSeconds, float, 0.25f, AtLeast(0.f), Onto(&Player::hitGraceSeconds))                             \
  X(hitMaxShare, float, 0.6f, AboveUpTo(0.f, 1.f), Onto(&Player::hitMaxShare))                               \
  X(hitTakesChildren, bool, false, Any(), Onto(&Player::hitTakesChildren))                                   \
  X(hitCostGrowsWithVolume, bool, true, Any(), Onto(&Player::hitCostGrowsWithVolume))                        \
  /* A level played again after a failure or a restart keeps its road. */                                    \
  X(sameRoadOnRetry, bool, true, Any(), Onto(&GameLogic::sameRoadOnRetry))                                   \
                                                                                                             \
  /* Stars and coins of a level: the second star for losing at most starMaxLosses pieces, the   */           \
  /* third for starGateShare of the gates clean and starPickupShare of the pickups caught;      */           \
  /* coins for the win and for each star. */                                                                 \
  X(starMaxLosses, int, 18, Between(0, 1000), Read("the level's score (BuildGameScene)"))                    \
  X(starGateShare, float, 0.75f, Between(0.f, 1.f), Read("the level's score (BuildGameScene)"))              \
  X(starPickupShare, float, 0.4f, Between(0.f, 1.f), Read("the level's score (BuildGameScene)"))             \
  X(coinsPerWin, int, 10, Between(0, 10000), Read("the level's score (BuildGameScene)"))                     \
  X(coinsPerStar, int, 5, Between(0, 10000), Read("the level's score (BuildGameScene)"))                     \
                                                                                                             \
  /* Gates (EnemyFrame). */                                                                                  \
  X(gateOffset, float, 0.18f, Any(), Onto(&EnemyFrame::_offset))                                             \
  X(gateEffectTime, float, 0.6f, Any(), Onto(&EnemyFrame::timeEffectAnim))                                   \
  X(gateScaleKof, float, 0.6f, Any(), Onto(&EnemyFrame::scaleKof))                                           \
                                                                                                             \
  /* Blob surface (its metaball seed). */                                                                    \
  X(gridSize, float, 0.09f, Between(0.04f, 1.f), Onto<StaticMetaballSeed>(&StaticMetaballSeed::gridSize))    \
  X(powerThreshold, float, 0.15f, Any(), Onto<StaticMetaballSeed>(&StaticMetaballSeed::powerThreshold))      \
  /* Ball radius of each piece in blob mode and in jelly mode: wider than the pieces' spacing, so            \
     the pieces melt into one body. */                                                                       \
  X(blobBallRadius, float, 0.45f, AboveUpTo(0.f, 3.f), Read("the blob's surface (BuildBlob)"))               \
  X(jellyBallRadius, float, 0.6f, AboveUpTo(0.f, 3.f), Read("the blob's surface (BuildBlob)"))               \
  /* Jelly motion: seated pieces hang on their slots by damped springs (off: they sit still);                \
     stiffness per second squared, damping per second, reach in the blob's model units. */                   \
  X(jellySprings, bool, true, Any(), Read("the blob's wobble (BuildBlob)"))                                  \
  X(springStiffness, float, 260.f, Above(0.f), Read("the blob's wobble (BuildBlob)"))                        \
  X(springDamping, float, 12.f, AtLeast(0.f), Read("the blob's wobble (BuildBlob)"))                         \
  X(springReach, float, 0.07f, AtLeast(0.f), Read("the blob's wobble (BuildBlob)"))
