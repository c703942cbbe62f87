#pragma once
// A particle effect that removes itself: its object is destroyed once the particle system on it
// has run for its duration.
#include "engine/core/component.h"

class HitPSControl : public engine::Component {
 public:
  void Start() override;
};
