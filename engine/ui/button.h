#pragma once
// A clickable rectangle: a pointer that goes down on it and comes up over it fires onClick once.
#include "engine/core/event.h"
#include "engine/ui/graphic.h"

namespace engine {

class Button : public Component {
 public:
  Event<> onClick;
  bool interactable = true;
  // An Image on the same object is drawn darker by this factor while pressed.
  float pressedTint = 0.8f;

  bool WantsPointerEvents() const override { return interactable; }
  void OnPointerDown(const PointerEvent& e) override;
  void OnPointerUp(const PointerEvent& e) override;
  bool IsPressed() const { return pressed_; }

 private:
  bool pressed_ = false;
};

}  // namespace engine
