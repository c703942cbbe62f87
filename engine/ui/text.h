#pragma once
// A text label drawn inside its rectangle.
#include <string>

#include "engine/ui/graphic.h"

namespace engine {

enum class TextAnchor {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

class Text : public Graphic {
 public:
  std::string text;
  float fontSize = 60.f;  // line height in canvas units
  TextAnchor alignment = TextAnchor::MiddleCenter;
  // A rim of outlineColor round every glyph, outlineWidth canvas units wide (0: none), so
  // that the text reads over any background.
  Color outlineColor{0.f, 0.f, 0.f, 1.f};
  float outlineWidth = 0.f;
};

}  // namespace engine
