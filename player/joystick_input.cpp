/*
 * Keeps a stick under the finger and reports its deflection. A press sizes and places the
 * background, then runs the drag code, which measures the finger against the background's current
 * position, limits the result to length 1 and moves the handle. The release zeroes the deflection
 * and puts the background back where Start found it.
 */
#include "player/joystick_input.h"

#include "engine/core/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"

using engine::Vec2;
using engine::Vec3;

void JoystickInput::Start() {
  if (!background) return;
  const Vec3 p = background->Position();
  backgroundPosition = Vec2{p.x, p.y};
  if (joystickType == JoystickType::Fixed) background->gameObject().SetActive(true);
}

void JoystickInput::OnPointerDown(const engine::PointerEvent& pointer) {
  if (!background) return;
  // The background's size is in canvas units; the scale factor turns it into pixels.
  radius = background->sizeDelta * 0.5f * (canvas ? canvas->ScaleFactor() : 1.f);
  if (joystickType == JoystickType::Fixed) {
    background->SetPosition(Vec3{backgroundPosition, 0.f});
  } else {
    background->SetPosition(Vec3{pointer.position, 0.f});
    background->gameObject().SetActive(true);
  }
  // The press is also the first drag, so a fixed stick deflects at once; this needs the radius and
  // position set above.
  OnDrag(pointer);
  onDown.Invoke();
}

void JoystickInput::OnDrag(const engine::PointerEvent& pointer) {
  if (!background) return;
  Vec3 center = background->Position();
  // A stick of no size has no offsets to report.
  auto divide = [](float v, float r) { return r != 0.f ? v / r : 0.f; };
  input = Vec2{divide(pointer.position.x - center.x, radius.x), divide(pointer.position.y - center.y, radius.y)};
  const float m = glm::length(input);
  if (m > 1.f) {
    // With a radius of 50 and the finger 100 pixels to the right, m is 2 and n is (1, 0): a
    // dynamic background moves 50 pixels right, and the reported input is (1, 0).
    const Vec2 n = input / m;
    if (joystickType == JoystickType::Dynamic) {
      // Drag the background along so that the finger lies on its rim.
      center += Vec3{(m - 1.f) * n.x * radius.x, (m - 1.f) * n.y * radius.y, 0.f};
      background->SetPosition(center);
      center = background->Position();
    }
    input = n;
  }
  if (handle) handle->SetPosition(Vec3{center.x + input.x * radius.x, center.y + input.y * radius.y, center.z});
  onDrag.Invoke(input);
}

void JoystickInput::OnPointerUp(const engine::PointerEvent& /*pointer*/) {
  input = Vec2{0.f};
  if (background) {
    background->SetPosition(Vec3{backgroundPosition, 0.f});
    if (handle) handle->SetPosition(background->Position());
    if (joystickType != JoystickType::Fixed) background->gameObject().SetActive(false);
  }
  // Listeners that steer by onDrag get a zero here, so the last deflection does not persist after
  // the release.
  onDrag.Invoke(Vec2{0.f});
  onClick.Invoke();
}
