#pragma once
// Steering keys as a drag pad: while arrows or A/D, W/S are held, a virtual finger moves from
// where the keys first went down, and the same events as the touch pad's (Joystick1) report it,
// so a desktop player steers with the keys exactly as with a finger. Right/D moves the finger
// right, Up/W moves it up; releasing every key lifts it.
#include <functional>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/math.h"

class KeyboardDrag : public engine::Component {
 public:
  // Finger speed per held key, in screen fractions per second of game time (x of the width, y of
  // the height); a paused game (time scale 0) holds the finger still.
  engine::Vec2 speed{1.0f, 0.6f};
  // The finger's offset from where it went down, in screen fractions, as Joystick1 reports it.
  engine::Vec2 input{0.f};
  // First steering key down.
  engine::Event<> onDown;
  // Every frame a steering key is held, with `input`.
  engine::Event<engine::Vec2> onDrag;
  // The last steering key released.
  engine::Event<> onClick;
  // Space went down (confirming what the screen offers, such as a continue button).
  engine::Event<> onConfirm;
  // While this says a real finger is down, the keys steer nothing (a finger already down
  // is lifted), so that the two never drive one drag at once.
  std::function<bool()> fingerDown;

  void Update() override;
  bool IsDown() const { return down_; }

 private:
  bool down_ = false;
};
