#pragma once
// The one step that puts tuning values onto the components they apply to: every row of
// app/tuning_table.h placed Onto a member of the component's class.
#include "app/tuning.h"

class EnemyFrame;
class GameLogic;
class GenerateLevel;
class Jelly;
class Player;
class StaticMetaballSeed;

void CopyTuning(const Tuning& tuning, Player& player);
void CopyTuning(const Tuning& tuning, Jelly& piece);
void CopyTuning(const Tuning& tuning, GenerateLevel& generator);
void CopyTuning(const Tuning& tuning, GameLogic& logic);
void CopyTuning(const Tuning& tuning, EnemyFrame& gate);
void CopyTuning(const Tuning& tuning, StaticMetaballSeed& seed);
