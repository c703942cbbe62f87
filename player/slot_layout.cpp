/*
 * Validates the two slot sets and throws at the first broken rule. Each set is walked in index
 * order, with the other at hand to catch a shared slot, and sizes are compared only when both sets
 * pass. Nothing is modified, so a throw leaves the slots as they were.
 */
#include "player/slot_layout.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/core/error.h"
#include "engine/core/game_object.h"
#include "player/slot.h"

namespace {

std::string SlotName(const Slot* slot) { return slot ? "\"" + slot->gameObject().name + "\"" : "(none)"; }

[[noreturn]] void Fail(const std::string& setName, size_t index, const Slot* slot, const std::string& why) {
  throw engine::Error(fmt::format("Slot {} (index {} of the {}) {}.", SlotName(slot), index, setName, why));
}

void CheckSet(const std::vector<Slot*>& set, const std::vector<Slot*>& other, const std::string& name) {
  if (set.empty()) throw engine::Error("The " + name + " has no slots; the blob needs at least one.");
  for (size_t i = 0; i < set.size(); ++i) {
    const Slot* slot = set[i];
    if (!slot) throw engine::Error(fmt::format("The {} has no slot at index {}.", name, i));
    if (!slot->slotT) Fail(name, i, slot, "has no transform for its piece");
    // Searches only the entries before i, so a repeat is reported at its second place: in {A, B,
    // A} index 2 fails.
    if (std::find(set.begin(), set.begin() + static_cast<long>(i), slot) != set.begin() + static_cast<long>(i))
      Fail(name, i, slot, "is listed twice");
    if (std::find(other.begin(), other.end(), slot) != other.end()) Fail(name, i, slot, "belongs to both sets");
    if (const Slot* parent = slot->parentSlot) {
      const auto at = std::find(set.begin(), set.end(), parent);
      if (at == set.end()) Fail(name, i, slot, "grows from " + SlotName(parent) + ", which is not in the same set");
      // A slot at index 3 whose parent sits at index 3 or later fails, which also rules out a slot
      // being its own parent and cycles of parents.
      if (static_cast<size_t>(at - set.begin()) >= i)
        Fail(name, i, slot, "grows from " + SlotName(parent) + ", which the refill reaches only after it");
      if (std::find(parent->childSlot.begin(), parent->childSlot.end(), slot) == parent->childSlot.end())
        Fail(name, i, slot, "is missing from the child slots of its parent " + SlotName(parent));
      if (i < 2) Fail(name, i, slot, "has a parent but not the two slots before it that the refill looks at");
    }
    // The link is checked from both ends: above, the parent must list this slot; here, each listed
    // child must name this slot as its parent.
    for (const Slot* child : slot->childSlot)
      if (!child || child->parentSlot != slot)
        Fail(name, i, slot, "lists " + SlotName(child) + " as a child slot, which does not grow from it");
  }
}

}  // namespace

void CheckSlotLayout(const std::vector<Slot*>& blobSlots, const std::vector<Slot*>& jellySlots,
                     const std::string& blobName, const std::string& jellyName) {
  CheckSet(blobSlots, jellySlots, blobName);
  CheckSet(jellySlots, blobSlots, jellyName);
  // A full set moves over piece for piece, so a set with fewer slots leaves pieces without one.
  if (blobSlots.size() != jellySlots.size()) {
    const bool blobLarger = blobSlots.size() > jellySlots.size();
    const std::vector<Slot*>& larger = blobLarger ? blobSlots : jellySlots;
    // The smaller size is also the index of the first unmatched slot: with 10 blob slots and 8
    // jelly slots it is 8, so larger[8] exists and is named.
    const size_t first = std::min(blobSlots.size(), jellySlots.size());
    Fail(
        blobLarger ? blobName : jellyName, first, larger[first],
        fmt::format("has no counterpart in the {} ({} slots against {}): its piece would find no slot at a mode switch",
                    blobLarger ? jellyName : blobName, first, larger.size()));
  }
}
