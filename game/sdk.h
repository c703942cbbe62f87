#pragma once
// Service start-up: initialises the analytics client and the social-network client at scene
// start, reports the application's activation, and pauses the game while the social client
// covers the screen.
#include "engine/core/component.h"
#include "engine/core/ref.h"

class SDK : public engine::Component {
 public:
  void Awake() override;

 private:
  void InitCallback();
  // The social client's visibility callback: time scale 1 when the game is shown, else 0.
  static void OnVisibility(bool isGameShown);

  // The social client lives for the whole process and keeps the callbacks of the first
  // initialisation; they act on the scene of the latest SDK.
  static engine::Ref<SDK> latest_;
};
