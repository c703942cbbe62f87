#pragma once
// A filled rectangle (optionally with rounded corners) that can be drawn partly, from the
// left edge, by fillAmount: 0 draws nothing, 1 the whole rectangle (a progress bar). It can
// also be a star (ratings).
#include "engine/ui/graphic.h"

namespace engine {

class Image : public Graphic {
 public:
  // A five-pointed star fills the rectangle's largest centred square, point up.
  enum class Shape { Rectangle, Star };
  float fillAmount = 1.f;    // clamped to [0, 1] when drawn
  float cornerRadius = 0.f;  // canvas units
  Shape shape = Shape::Rectangle;
  // Above 0: only a band this wide (canvas units) inside the rectangle's edges is drawn.
  float frameWidth = 0.f;
};

}  // namespace engine
