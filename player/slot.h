#pragma once
// An attachment point on the blob. A piece seated in a slot is a child of `slotT` at local
// position zero. Slots form small trees: new pieces for a slot grow out of its parent slot, and
// losing a piece also loses the pieces in its direct child slots.
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/ref.h"

class Jelly;

class Slot : public engine::Component {
 public:
  // Where a piece in this slot sits.
  engine::Transform* slotT = nullptr;
  // The blob animator's bool that shows whether this slot is filled (blob set only).
  std::string animBoolName;
  // The slot this one grows from, or none.
  Slot* parentSlot = nullptr;
  // Slots that grow from this one.
  std::vector<Slot*> childSlot;
  // The piece that holds this slot; set by the piece when it is given the slot.
  engine::Ref<Jelly> jelly;

  // True while `jelly` refers to a piece whose scene object still exists.
  bool isActive() const;
  // The held piece, or nullptr when the slot is not active.
  Jelly* ActiveJelly() const;
};
