/*
 * Issues its labels again on every late update and polls Escape there; an unset status or onQuit
 * is skipped.
 */
#include "demo/demo_hud.h"

#include "engine/core/scene.h"
#include "engine/ui/overlay.h"

void DemoHud::LateUpdate() {
  engine::Overlay& overlay = engine::Overlay::Instance();
  overlay.Label({12.f, 10.f}, keys, {1.f, 1.f, 1.f, 1.f});
  if (status) overlay.Label({12.f, 32.f}, status(), {1.f, 0.92f, 0.6f, 1.f});
  if (onQuit && scene().input.GetKeyDown(engine::Key::Escape)) onQuit();
}
