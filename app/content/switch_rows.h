#pragma once
// The pause card's switches: sound, music, vibration and reduced motion, two by two under the
// card's two choices, each a button whose caption says the switch's state.
#include "app/content/hud.h"

namespace content {

// Grows the pause card for the switches and adds them (hud.switches and hud.switchTexts).
void AddSwitchRows(engine::Scene& scene, engine::GameObject& pauseCard, Hud& hud);

}  // namespace content
