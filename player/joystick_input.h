#pragma once
// An on-screen stick: a background and a handle; reports the handle's offset from the
// background's centre in units of the stick's radius (length at most 1).
#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/input.h"
#include "engine/core/math.h"

namespace engine {
class Canvas;
class RectTransform;
}  // namespace engine

enum class JoystickType {
  Fixed = 0,     // the background stays in place and is always shown
  Floating = 1,  // the background jumps to the touch-down point and shows during the touch
  Dynamic = 2,   // as Floating, and the background is dragged along beyond the radius
};

class JoystickInput : public engine::Component {
 public:
  JoystickType joystickType = JoystickType::Fixed;
  // Handle offset from the background's centre in units of the radius.
  engine::Vec2 input{0.f};
  // Half the background's size in pixels, per axis.
  engine::Vec2 radius{0.f};
  // The background's screen position at the first frame.
  engine::Vec2 backgroundPosition{0.f};
  // Its scale factor converts the background's size to pixels.
  engine::Canvas* canvas = nullptr;
  engine::RectTransform* background = nullptr;
  engine::RectTransform* handle = nullptr;
  // Touch down, after the first drag report.
  engine::Event<> onDown;
  // Every drag report, with `input`.
  engine::Event<engine::Vec2> onDrag;
  // Release, after a final drag report of (0, 0).
  engine::Event<> onClick;

  void Start() override;
  bool WantsPointerEvents() const override { return true; }
  void OnPointerDown(const engine::PointerEvent& pointer) override;
  void OnDrag(const engine::PointerEvent& pointer) override;
  void OnPointerUp(const engine::PointerEvent& pointer) override;
};
