#pragma once
// Relays up to five animation events to handlers that the scene connects.
#include "engine/core/component.h"
#include "engine/core/event.h"

class AnimationEvents : public engine::Component {
 public:
  engine::Event<> onEvent1;
  engine::Event<> onEvent2;
  engine::Event<> onEvent3;
  engine::Event<> onEvent4;
  engine::Event<> onEvent5;

  void Event1() { onEvent1.Invoke(); }
  void Event2() { onEvent2.Invoke(); }
  void Event3() { onEvent3.Invoke(); }
  void Event4() { onEvent4.Invoke(); }
  void Event5() { onEvent5.Invoke(); }

  // Animation events reach the relays by name ("Event1" .. "Event5").
  void Awake() override {
    RegisterOperation("Event1", [this] { Event1(); });
    RegisterOperation("Event2", [this] { Event2(); });
    RegisterOperation("Event3", [this] { Event3(); });
    RegisterOperation("Event4", [this] { Event4(); });
    RegisterOperation("Event5", [this] { Event5(); });
  }
};
