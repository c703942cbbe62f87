#pragma once
// Base of the drawn UI elements: a colour that the canvas groups above fade.
#include "engine/core/component.h"
#include "engine/geometry/mesh.h"

namespace engine {

class Graphic : public Component {
 public:
  Color color{1.f, 1.f, 1.f, 1.f};
  // The colour as drawn: `color` with its alpha multiplied by every CanvasGroup above.
  Color EffectiveColor() const;
};

}  // namespace engine
