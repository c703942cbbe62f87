#pragma once
// The layout rules the blob's two slot sets must keep for the refill and the mode switch to
// work: a switch hands every piece a slot of the other set, so both sets are the same size; a
// new piece grows from its slot's parent, which must already be filled by the time the refill
// reaches the slot, so parents come earlier in the same set; and the refill's fallback looks at
// the two slots before a slot with a parent, so those exist.
#include <string>
#include <vector>

class Slot;

// Throws engine::Error naming the first slot that breaks a rule. `blobName` and `jellyName`
// name the sets in the message.
void CheckSlotLayout(const std::vector<Slot*>& blobSlots, const std::vector<Slot*>& jellySlots,
                     const std::string& blobName = "blob set", const std::string& jellyName = "jelly set");
