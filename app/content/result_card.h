#pragma once
// The score rows of the result cards: on the success card three large stars, the rule of each
// star beside a small one, and the coins earned; on the failure card the coins. The wallet
// (all coins) shows on the start screen. HudStatus fills them in.
#include "app/content/hud.h"

namespace content {

void AddScoreRows(engine::Scene& scene, engine::GameObject& success, engine::GameObject& failure, Hud& hud);

// Colours of a star earned and one not earned.
engine::Color StarLit();
engine::Color StarUnlit();

}  // namespace content
