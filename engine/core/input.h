#pragma once
// Input state of a frame. Pointer positions are in pixels with the origin at the
// bottom-left corner of the window and y growing upward (as world-to-screen gives them).
// The window fills it from the mouse and keyboard; headless runs and tests queue events.
#include <array>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

enum class PointerPhase { Down, Drag, Up };

struct PointerEvent {
  PointerPhase phase = PointerPhase::Down;
  Vec2 position{0.f};
  int pointerId = 0;
};

enum class Key { Space, LeftShift, RightShift, Left, Right, Up, Down, W, A, S, D, Escape, Count };

class Input {
 public:
  // Fed before a frame.
  void QueuePointer(const PointerEvent& e) { pointerQueue_.push_back(e); }
  void SetKey(Key k, bool down);
  void SetMousePosition(const Vec2& p) { mousePosition_ = p; }

  // Read during a frame.
  bool GetKey(Key k) const { return held_[Index(k)]; }
  bool GetKeyDown(Key k) const { return pressed_[Index(k)]; }
  // "Horizontal": Left/A -1, Right/D +1. "Vertical": Down/S -1, Up/W +1. Other names give 0.
  float GetAxis(const std::string& name) const;
  Vec2 MousePosition() const { return mousePosition_; }

  // The engine takes the queued pointer events once per frame to route them.
  std::vector<PointerEvent> TakePointerEvents();
  // Clears the went-down-this-frame flags; called at the end of every frame.
  void EndFrame();

 private:
  static size_t Index(Key k) { return static_cast<size_t>(k); }
  std::vector<PointerEvent> pointerQueue_;
  std::array<bool, static_cast<size_t>(Key::Count)> held_{};
  std::array<bool, static_cast<size_t>(Key::Count)> pressed_{};
  Vec2 mousePosition_{0.f};
};

}  // namespace engine
