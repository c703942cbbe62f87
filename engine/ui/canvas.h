#pragma once
// Root of a user-interface hierarchy. Positions and sizes below a canvas are in canvas
// units: a 1080 x 1920 reference screen scaled to fit inside the window, so the layout keeps
// its proportions on any portrait window and never spills over an edge.
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class Canvas : public Component {
 public:
  Vec2 referenceResolution{1080.f, 1920.f};
  // Canvases draw in ascending order (ties: creation order); later ones lie on top.
  int sortingOrder = 0;

  // Pixels per canvas unit: min(window width / reference width, window height / reference
  // height), so the whole reference rectangle fits in the window.
  float ScaleFactor() const;
  // Same rule for an explicit window size (pixels).
  static float ScaleFactorFor(const Vec2& referenceResolution, int windowWidth, int windowHeight);
};

// Fades and gates a whole UI subtree: alpha multiplies the colours of everything below,
// and with blocksRaycasts false nothing below takes pointer events.
class CanvasGroup : public Component {
 public:
  float alpha = 1.f;
  bool blocksRaycasts = true;
};

}  // namespace engine
