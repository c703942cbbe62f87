/*
 * Replays a script into the scene's input by game time. Each update releases the keys pressed in
 * the previous one, then applies holds, new presses and mouse motion.
 */
#include "demo/demo_pilot.h"

#include <algorithm>

#include "engine/core/scene.h"

void DemoPilot::Start() {
  mouse_ = scene().input.MousePosition();
  pressed_.assign(script.presses.size(), false);
}

void DemoPilot::Update() {
  engine::Input& input = scene().input;
  const double t = time().time;
  const float dt = time().deltaTime;
  for (engine::Key k : releaseNext_) input.SetKey(k, false);
  releaseNext_.clear();
  for (const DemoScript::Hold& h : script.holds) input.SetKey(h.key, t >= h.from && t < h.to);
  for (size_t i = 0; i < script.presses.size(); ++i) {
    // Fires once, on the first update at or after its time, so a long frame delays a press but
    // doesn't lose it.
    if (pressed_[i] || t < script.presses[i].at) continue;
    pressed_[i] = true;
    ++pressesMade_;
    input.SetKey(script.presses[i].key, true);
    releaseNext_.push_back(script.presses[i].key);
  }
  for (const DemoScript::Sweep& s : script.sweeps)
    if (t >= s.from && t < s.to) mouse_ += s.pixelsPerSecond * dt;
  input.SetMousePosition(mouse_);
}
