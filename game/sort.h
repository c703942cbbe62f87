#pragma once
// Reverses the order of a transform's children.
#include "engine/core/component.h"
#include "engine/core/transform.h"

class Sort : public engine::Component {
 public:
  engine::Transform* parent = nullptr;

  // Moves each child in turn to the front, so the children end in reverse order.
  void SortItem();
  void Awake() override {
    RegisterOperation("SortItem", [this] { SortItem(); });
  }
};
