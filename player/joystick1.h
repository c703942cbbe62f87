#pragma once
// A drag pad: reports the drag offset from the touch-down point in fractions of the screen size.
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/input.h"
#include "engine/core/math.h"

class Joystick1 : public engine::Component {
 public:
  // Drag offset from the touch-down point: x in fractions of the screen width, y of its height.
  engine::Vec2 input{0.f};

 private:
  // Touch-down position in pixels.
  engine::Vec2 pos0{0.f};

 public:
  // Drag length, in screen fractions, that counts as a directed swipe.
  float swipeDirectionDistance = 0.1f;
  engine::Event<> onDown;
  // Every drag event, with `input`.
  engine::Event<engine::Vec2> onDrag;
  // Every drag event, with input.x / swipeDirectionDistance.
  engine::Event<float> onSwipeDone;
  // Release after a horizontal drag of more than 0.1 of the screen width.
  engine::Event<> onSwipe;
  // Once per touch, when the drag first becomes longer than swipeDirectionDistance.
  engine::Event<engine::Vec2> onSwipeDirection;
  // Every release.
  engine::Event<> onClick;

 private:
  bool isSwipeDirection = false;
  bool pressed_ = false;

 public:
  bool WantsPointerEvents() const override { return true; }
  void OnPointerDown(const engine::PointerEvent& pointer) override;
  void OnDrag(const engine::PointerEvent& pointer) override;
  void OnPointerUp(const engine::PointerEvent& pointer) override;

  engine::Vec2 Pos0() const { return pos0; }
  bool IsSwipeDirection() const { return isSwipeDirection; }
  // True from a touch-down to its release.
  bool IsPressed() const { return pressed_; }
};
