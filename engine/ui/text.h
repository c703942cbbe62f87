#pragma once
// A text label drawn inside its rectangle.
#include <string>

#include "engine/ui/graphic.h"

namespace engine {

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 60.f;  // line height in canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
};

}  // namespace engine
