/*
 * Treats a slot as empty once its piece's object or the piece's separate jellyGo is destroyed.
 */
#include "player/slot.h"

#include "player/jelly.h"

bool Slot::isActive() const { return ActiveJelly() != nullptr; }

Jelly* Slot::ActiveJelly() const {
  Jelly* piece = jelly.Get();
  if (!piece || piece->gameObject().IsDestroyed()) return nullptr;
  if (piece->jellyGo && piece->jellyGo->IsDestroyed()) return nullptr;
  return piece;
}
