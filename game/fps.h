#pragma once
// Shows how many frames were drawn in the last second (of scaled time, so a paused game
// stops updating it).
#include "engine/core/component.h"
#include "engine/ui/text.h"

class Fps : public engine::Component {
 public:
  engine::Text* fpsTextUi = nullptr;

  void Start() override { StartTask(Count()); }
  void Update() override { ++frame; }

  int Frame() const { return frame; }

 private:
  engine::FrameTask Count() {
    while (true) {
      if (fpsTextUi) fpsTextUi->text = std::to_string(frame);
      frame = 0;
      co_await engine::Seconds(1.f);
    }
  }

  int frame = 0;  // frames counted since the label was last updated
};
