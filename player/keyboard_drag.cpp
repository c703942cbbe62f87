/*
 * Merges the steering keys into one held state per frame and turns its changes into press, drag
 * and release events, with `down_` carrying the press between frames.
 */
#include "player/keyboard_drag.h"

#include <array>

#include "engine/core/input.h"
#include "engine/core/scene.h"

namespace {
using engine::Key;
constexpr std::array<Key, 8> kSteeringKeys{Key::Left, Key::Right, Key::A, Key::D, Key::Up, Key::Down, Key::W, Key::S};
}  // namespace

void KeyboardDrag::Update() {
  const engine::Input& keys = scene().input;
  if (keys.GetKeyDown(Key::Space)) onConfirm.Invoke();
  bool held = false, tapped = false;
  for (Key k : kSteeringKeys) {
    held = held || keys.GetKey(k);
    tapped = tapped || keys.GetKeyDown(k);  // also a key pressed and released within one frame
  }
  // Clearing both flags blocks a new press and sends one already under way to the release below.
  if (fingerDown && fingerDown()) held = tapped = false;
  if ((held || tapped) && !down_) {
    down_ = true;
    input = engine::Vec2{0.f};
    onDown.Invoke();
  }
  if (!down_) return;
  // A tap that began and ended within this frame moves nothing, yet still gives onDown, onDrag and
  // onClick in order.
  const engine::Vec2 direction =
      held ? engine::Vec2{keys.GetAxis("Horizontal"), keys.GetAxis("Vertical")} : engine::Vec2{0.f};
  input += direction * speed * time().deltaTime;
  onDrag.Invoke(input);
  if (!held) {
    down_ = false;
    input = engine::Vec2{0.f};
    onClick.Invoke();
  }
}
