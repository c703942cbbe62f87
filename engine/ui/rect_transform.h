#pragma once
// Rectangle of a UI object, laid out inside its parent's rectangle (or the window, for a
// child of the canvas). anchorMin/anchorMax are fractions of the parent rectangle; pivot is
// a fraction of this rectangle; anchoredPosition moves the pivot away from the anchor
// reference point (the anchors interpolated by the pivot) and sizeDelta adds to the size the
// anchors span, both in canvas units. Pixel values use the pointer events' convention:
// origin at the bottom-left corner of the window, y up.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Canvas;

struct PixelRect {
  Vec2 min{0.f};
  Vec2 size{0.f};
  Vec2 Max() const { return min + size; }
  Vec2 Center() const { return min + size * 0.5f; }
  bool Contains(const Vec2& p) const {
    return p.x >= min.x && p.y >= min.y && p.x <= min.x + size.x && p.y <= min.y + size.y;
  }
};

class RectTransform : public Component {
 public:
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0.f, 0.f};
  Vec2 sizeDelta{100.f, 100.f};
  float z = 0.f;  // carried through Position()/SetPosition(); no effect on drawing

  // Stretches over the whole parent rectangle.
  void StretchToParent() {
    anchorMin = {0.f, 0.f};
    anchorMax = {1.f, 1.f};
    anchoredPosition = {0.f, 0.f};
    sizeDelta = {0.f, 0.f};
  }

  // The canvas this rectangle belongs to (nearest on this object or an ancestor), or null.
  Canvas* GetCanvas() const;
  // Pixels per canvas unit of that canvas (1 without a canvas).
  float ScaleFactor() const;

  // Rectangle in window pixels.
  PixelRect Rect() const;
  // Size in window pixels.
  Vec2 Size() const { return Rect().size; }
  // The pivot's place in window pixels (x, y) and z.
  Vec3 Position() const;
  // Moves the rectangle so that its pivot lies at the pixel position p (x, y); keeps anchors and size.
  void SetPosition(const Vec3& p);

 private:
  PixelRect ParentRect() const;
  // Pixel point the anchoredPosition is measured from.
  Vec2 AnchorReference(const PixelRect& parent) const;
};

}  // namespace engine
