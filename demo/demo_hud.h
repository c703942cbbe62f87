#pragma once
// The demonstration scenes' key line at the top of the screen (with an optional status text),
// and Escape to quit.
#include <functional>
#include <string>

#include "engine/core/component.h"

class DemoHud : public engine::Component {
 public:
  std::string keys;                     // the line naming the keys
  std::function<std::string()> status;  // a second line, when set
  std::function<void()> onQuit;         // Escape

  void LateUpdate() override;
};
