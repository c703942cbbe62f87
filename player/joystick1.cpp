/*
 * Turns one touch into events: the press fixes the origin, drags are measured from it, and the
 * release judges the last offset.
 */
#include "player/joystick1.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"

void Joystick1::OnPointerDown(const engine::PointerEvent& pointer) {
  pos0 = pointer.position;
  pressed_ = true;
  input = engine::Vec2{0.f};
  onDown.Invoke();
  isSwipeDirection = false;
}

void Joystick1::OnDrag(const engine::PointerEvent& pointer) {
  const engine::Screen& screen = scene().screen;
  input = engine::Vec2{(pointer.position.x - pos0.x) / static_cast<float>(std::max(screen.width, 1)),
                       (pointer.position.y - pos0.y) / static_cast<float>(std::max(screen.height, 1))};
  onDrag.Invoke(input);
  // Not capped at 1: with a distance of 0.1, an input.x of 0.05 reports 0.5 and 0.3 reports 3.
  onSwipeDone.Invoke(swipeDirectionDistance != 0.f ? input.x / swipeDirectionDistance : 0.f);
  if (!isSwipeDirection && glm::length(input) > swipeDirectionDistance) {
    isSwipeDirection = true;
    onSwipeDirection.Invoke(input);
  }
}

void Joystick1::OnPointerUp(const engine::PointerEvent& /*pointer*/) {
  pressed_ = false;
  // The press zeroed `input`, so a tap without a drag raises only onClick.
  if (std::abs(input.x) > 0.1f) onSwipe.Invoke();
  onClick.Invoke();
  isSwipeDirection = false;
}
