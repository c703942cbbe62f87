#pragma once
// The pause card's switches: sound, music, vibration and reduced motion, one row each under
// the card's two choices, each a button whose caption says the switch's state.
#include "app/content/hud.h"

namespace content {

// Grows the pause card for four rows and adds them (hud.switches and hud.switchTexts).
void AddSwitchRows(engine::Scene& scene, engine::GameObject& pauseCard, Hud& hud);

}  // namespace content
