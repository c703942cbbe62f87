/*
 * Tracks held keys apart from this frame's presses, and hands over queued pointer events.
 */
#include "engine/core/input.h"

namespace engine {

void Input::SetKey(Key k, bool down) {
  // A repeated down of a held key is no new press; a key released within the frame still counts as
  // pressed until EndFrame.
  if (down && !held_[Index(k)]) pressed_[Index(k)] = true;
  held_[Index(k)] = down;
}

float Input::GetAxis(const std::string& name) const {
  auto axis = [&](Key neg1, Key neg2, Key pos1, Key pos2) {
    float v = 0.f;
    if (GetKey(neg1) || GetKey(neg2)) v -= 1.f;
    if (GetKey(pos1) || GetKey(pos2)) v += 1.f;
    return v;
  };
  // Opposite keys cancel: Left with D gives -1 + 1 = 0, while Left with A stays -1.
  if (name == "Horizontal") return axis(Key::Left, Key::A, Key::Right, Key::D);
  if (name == "Vertical") return axis(Key::Down, Key::S, Key::Up, Key::W);
  return 0.f;
}

std::vector<PointerEvent> Input::TakePointerEvents() {
  std::vector<PointerEvent> out;
  out.swap(pointerQueue_);
  return out;
}

void Input::EndFrame() { pressed_.fill(false); }

}  // namespace engine
