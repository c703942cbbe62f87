/*
 * Computes canvas scale, rectangle layout, inherited fading and button clicks. Nothing is cached:
 * Rect climbs the parents up to the canvas on each call, so a changed anchor or window size shows
 * at the next query. Drawing and hit testing both use Rect, so they agree on where an element
 * lies.
 */
#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"

namespace engine {

float Canvas::ScaleFactorFor(const Vec2& reference, int windowWidth, int windowHeight) {
  // A scale of 1 for empty sizes avoids dividing by zero here and in SetPosition.
  if (reference.x <= 0.f || reference.y <= 0.f || windowWidth <= 0 || windowHeight <= 0) return 1.f;
  // The tighter axis decides: 540 x 1920 against 1080 x 1920 gives min(0.5, 1) = 0.5.
  return std::min(static_cast<float>(windowWidth) / reference.x, static_cast<float>(windowHeight) / reference.y);
}

float Canvas::ScaleFactor() const {
  return ScaleFactorFor(referenceResolution, scene().screen.width, scene().screen.height);
}

Canvas* RectTransform::GetCanvas() const {
  for (const Transform* t = &transform(); t; t = t->Parent())
    if (auto* c = t->gameObject().GetComponent<Canvas>()) return c;
  return nullptr;
}

float RectTransform::ScaleFactor() const {
  const Canvas* c = GetCanvas();
  return c ? c->ScaleFactor() : 1.f;
}

PixelRect RectTransform::ParentRect() const {
  // The canvas object itself covers the window; below it each rectangle lays out in its parent's.
  if (!gameObject().GetComponent<Canvas>()) {
    // Only the direct parent counts; if it has no RectTransform, the window is used and not a
    // rectangle further up.
    if (const Transform* p = transform().Parent())
      if (const auto* parentRect = p->gameObject().GetComponent<RectTransform>()) return parentRect->Rect();
  }
  return {{0.f, 0.f}, {static_cast<float>(scene().screen.width), static_cast<float>(scene().screen.height)}};
}

Vec2 RectTransform::AnchorReference(const PixelRect& parent) const {
  const Vec2 lo = parent.min + anchorMin * parent.size;
  const Vec2 hi = parent.min + anchorMax * parent.size;
  // Anchors 0 and 1 with pivot 0.5 in a parent spanning 0 to 200 give 100.
  return lo + (hi - lo) * pivot;
}

PixelRect RectTransform::Rect() const {
  if (gameObject().GetComponent<Canvas>()) return ParentRect();
  const PixelRect parent = ParentRect();
  const float scale = ScaleFactor();
  const Vec2 span = (anchorMax - anchorMin) * parent.size;
  // The span is already in pixels, so only sizeDelta is scaled: a span of 1000 with sizeDelta -40
  // at scale 0.5 gives 980.
  const Vec2 size = span + sizeDelta * scale;
  const Vec2 pivotAt = AnchorReference(parent) + anchoredPosition * scale;
  return {pivotAt - pivot * size, size};
}

Vec3 RectTransform::Position() const {
  const PixelRect r = Rect();
  const Vec2 p = r.min + pivot * r.size;
  return {p.x, p.y, z};
}

void RectTransform::SetPosition(const Vec3& p) {
  z = p.z;
  if (gameObject().GetComponent<Canvas>()) return;  // the canvas always covers the window
  const float scale = ScaleFactor();
  // Solves Rect's pivot equation for anchoredPosition, so Position then returns p up to rounding.
  anchoredPosition = (Vec2{p.x, p.y} - AnchorReference(ParentRect())) / scale;
}

Color Graphic::EffectiveColor() const {
  Color c = color;
  // The walk starts at this object, so its own group counts too; two groups at 0.5 leave a quarter
  // of the alpha.
  for (const Transform* t = &transform(); t; t = t->Parent())
    if (const auto* g = t->gameObject().GetComponent<CanvasGroup>()) c.a *= g->alpha;
  return c;
}

void Button::OnPointerDown(const PointerEvent&) { pressed_ = true; }

void Button::OnPointerUp(const PointerEvent& e) {
  const bool wasPressed = pressed_;
  // Cleared before the tests, so a release outside or while disabled cannot count towards a later
  // click.
  pressed_ = false;
  if (!wasPressed || !interactable || !IsActiveAndEnabled()) return;
  const auto* rect = gameObject().GetComponent<RectTransform>();
  if (rect && rect->Rect().Contains(e.position)) onClick.Invoke();
}

}  // namespace engine
